#include "runtime/base/nonblocking_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/base/os_specific_values.h"

namespace playnook::base {

NonBlockingWriter::NonBlockingWriter(int fd) : fd_(fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;
  socket_ = S_ISSOCK(info.st_mode);
  if (S_ISFIFO(info.st_mode) && !os_specific::kOwnDescriptionPrefix.empty()) {
    const std::string path = std::string(os_specific::kOwnDescriptionPrefix) + std::to_string(fd);
    own_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // -1: poll before each write
  }
}

NonBlockingWriter::~NonBlockingWriter() {
  if (own_fd_ >= 0) ::close(own_fd_);
}

bool NonBlockingWriter::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  ssize_t written = -1;
  for (;;) {
    if (own_fd_ >= 0) {
      written = ::write(own_fd_, line.data(), line.size());
    } else if (socket_) {
      // A closed peer's SIGPIPE is ignored by the process (set at start-up).
      written = ::send(fd_, line.data(), line.size(), MSG_DONTWAIT);
    } else {
      // A regular file or a terminal takes a short line at once; a pipe without a description of
      // our own is asked first. (Another process writing between the two could still fill it.)
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
      written = ::write(fd_, line.data(), line.size());
    }
    if (written >= 0 || errno != EINTR) break;
  }
  return written == static_cast<ssize_t>(line.size());
}

NonBlockingWriter& standard_error() {
  static NonBlockingWriter writer(STDERR_FILENO);
  return writer;
}

}  // namespace playnook::base
