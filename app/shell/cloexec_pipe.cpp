#include "app/shell/cloexec_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace playnook::shell {

#if defined(__linux__)

int open_cloexec_pipe(int (&ends)[2]) { return ::pipe2(ends, O_CLOEXEC); }

#else

// No pipe2 here: the flag is set right after. A program another thread starts in between could
// inherit the ends; the launcher's own children cannot, as they close all but their streams.
int open_cloexec_pipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) return -1;
  for (const int fd : ends) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      const int saved = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      errno = saved;
      return -1;
    }
  }
  return 0;
}

#endif

}  // namespace playnook::shell
