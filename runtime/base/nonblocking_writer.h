// Lines to a stream that may be full (standard error on a pipe nobody reads): a line that does
// not fit at once is dropped, and the caller never waits.
#pragma once

#include <mutex>
#include <string_view>

namespace playnook::base {

class NonBlockingWriter {
 public:
  // `fd` stays the caller's; it is only written to.
  explicit NonBlockingWriter(int fd);
  ~NonBlockingWriter();
  NonBlockingWriter(const NonBlockingWriter&) = delete;
  NonBlockingWriter& operator=(const NonBlockingWriter&) = delete;

  // Writes `line` whole with one write, or not at all when the stream cannot take it now (full,
  // closed, or an error). Lines of at most PIPE_BUF bytes never interleave with other writers'.
  bool write_line(std::string_view line);

 private:
  int fd_;
  // A descriptor of the same pipe of our own, opened non-blocking, where the system gives one:
  // setting O_NONBLOCK on `fd_` itself would change it for every process sharing it (a shell).
  int own_fd_ = -1;
  bool socket_ = false;
  std::mutex mutex_;
};

// Standard error for the host's own lines, shared by the whole process.
NonBlockingWriter& standard_error();

}  // namespace playnook::base
