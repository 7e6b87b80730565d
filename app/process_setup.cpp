#include "app/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/base/fatal.h"

namespace playnook {

namespace {
void fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one since the lower ones are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened == -1) std::abort();
    if (opened != fd) {
      if (::dup2(opened, fd) == -1) std::abort();
      ::close(opened);
    }
  }
}
}  // namespace

void prepare_process() {
  fill_standard_descriptors();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) base::fatal("failed to ignore SIGPIPE", std::strerror(errno));
  // Named for fatal messages only: the process keeps the program's name in the system.
  base::name_thread_for_messages("main");
}

}  // namespace playnook
