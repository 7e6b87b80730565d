#include "app/shell/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/shell/child_exec.h"
#include "app/shell/cloexec_pipe.h"

namespace playnook::shell {
namespace {

std::string os_error(int error) {
  return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Keeps descriptors the child rearranges clear of the standard streams, whatever the host has open.
Expected<UniqueFd> above_standard_streams(UniqueFd fd) {
  if (fd.get() > 2) return fd;
  int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return Error{os_error(errno)};
  return UniqueFd(moved);
}

// Everything the child needs, prepared before fork: after it only async-signal-safe calls are
// allowed, since other threads of the host may hold locks (the allocator's among them).
struct ExecPlan {
  explicit ExecPlan(ChildExec prepared) : exec(std::move(prepared)) {}
  std::string path;
  std::vector<std::string> arg_storage;
  std::vector<char*> argv;
  UniqueFd null_device;
  UniqueFd report_read;
  UniqueFd report_write;  // the child writes errno here when it cannot exec; close-on-exec
  ChildExec exec;
};

Expected<ExecPlan> make_plan(std::string path, const CommandLine& command) {
  auto exec = ChildExec::prepare();
  if (!exec) return exec.error();
  ExecPlan plan(std::move(*exec));
  plan.path = std::move(path);
  plan.arg_storage.push_back(command.program);
  plan.arg_storage.insert(plan.arg_storage.end(), command.args.begin(), command.args.end());
  for (std::string& arg : plan.arg_storage) plan.argv.push_back(arg.data());
  plan.argv.push_back(nullptr);

  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return Error{os_error(errno)};
  auto null_device = above_standard_streams(UniqueFd(null_fd));
  if (!null_device) return null_device.error();
  int report[2];
  if (open_cloexec_pipe(report) != 0) return Error{os_error(errno)};
  UniqueFd report_read(report[0]);
  UniqueFd report_write(report[1]);
  auto read_end = above_standard_streams(std::move(report_read));
  if (!read_end) return read_end.error();
  auto write_end = above_standard_streams(std::move(report_write));
  if (!write_end) return write_end.error();
  plan.null_device = std::move(*null_device);
  plan.report_read = std::move(*read_end);
  plan.report_write = std::move(*write_end);
  return plan;
}

[[noreturn]] void report_and_exit(int fd, int error) {
  [[maybe_unused]] ssize_t written = ::write(fd, &error, sizeof error);
  ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void exec_child(const ExecPlan& plan, bool new_session) {
  int report = plan.report_write.get();
  if (new_session && ::setsid() < 0) report_and_exit(report, errno);
  for (int stream = 0; stream <= 2; ++stream) {
    if (::dup2(plan.null_device.get(), stream) < 0) report_and_exit(report, errno);
  }
  if (int error = plan.exec.close_inherited(report); error != 0) report_and_exit(report, error);
  // Ignored signals would stay ignored across exec; the launcher starts with the defaults.
  // The signal-set calls stay unqualified: macOS defines them as macros.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  report_and_exit(report, plan.exec.exec(plan.path.c_str(), plan.argv.data()));
}

// fork() with every signal blocked, so no handler of the host runs in the child before it has
// reset the dispositions. Returns the child's pid to the parent; `child` never returns.
template <class Child>
pid_t fork_blocked(Child&& child) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  pid_t pid = ::fork();
  if (pid == 0) child();
  int saved = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = saved;
  return pid;
}

// The child's raw wait status, or -1 with errno set.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The errno a child sent before it gave up, or 0 once the pipe closed on a successful exec.
int read_report(ExecPlan& plan) {
  plan.report_write.reset();  // our copy; the pipe ends when the child's copies are gone
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(plan.report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}

std::string launcher_failed(const CommandLine& command, int status) {
  return "Launcher " + describe_command_line(command) + " failed with ExitStatus(unix_wait_status(" +
         std::to_string(status) + "))";
}

}  // namespace

std::string describe_command_line(const CommandLine& command) {
  std::string out;
  append_quoted(out, command.program);
  for (const std::string& arg : command.args) {
    out += ' ';
    append_quoted(out, arg);
  }
  return out;
}

std::optional<std::string> resolve_program(std::string_view program, std::string_view search_path) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) return std::string(program);
  while (!search_path.empty()) {
    std::size_t colon = search_path.find(':');
    std::string_view dir = search_path.substr(0, colon);
    search_path = colon == std::string_view::npos ? std::string_view{} : search_path.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;  // never the working directory
    std::string candidate = std::string(dir) + "/" + std::string(program);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

namespace {

Status run_detached(std::string path, const CommandLine& command) {
  auto plan = make_plan(std::move(path), command);
  if (!plan) return plan.error();
  pid_t intermediate = fork_blocked([&plan] {
    pid_t launcher = ::fork();
    if (launcher < 0) report_and_exit(plan->report_write.get(), errno);
    if (launcher > 0) ::_exit(0);
    exec_child(*plan, true);
  });
  if (intermediate < 0) return Error{os_error(errno)};
  // Reaped at once, so no zombie is left; the launcher itself is adopted by init.
  wait_for(intermediate);
  if (int error = read_report(*plan); error != 0) return Error{os_error(error)};
  return success();
}

}  // namespace

Status launch_detached(std::string_view opener, std::string_view address) {
  CommandLine command{std::string(opener), {std::string(address)}};
  return run_detached(command.program, command);
}

Status launch_program_detached(const CommandLine& command, std::string_view search_path) {
  std::optional<std::string> path = resolve_program(command.program, search_path);
  if (!path) return Error{launcher_failed(command, W_EXITCODE(127, 0))};
  return run_detached(std::move(*path), command);
}

Status launch_and_wait(const CommandLine& command, std::string_view search_path) {
  std::optional<std::string> path = resolve_program(command.program, search_path);
  if (!path) return Error{launcher_failed(command, W_EXITCODE(127, 0))};
  auto plan = make_plan(std::move(*path), command);
  if (!plan) return plan.error();
  pid_t child = fork_blocked([&plan] { exec_child(*plan, false); });
  if (child < 0) return Error{os_error(errno)};
  int error = read_report(*plan);
  int status = wait_for(child);
  if (status < 0) return Error{os_error(errno)};
  if (error != 0) return Error{os_error(error)};
  if (status != 0) return Error{launcher_failed(command, status)};
  return success();
}

}  // namespace playnook::shell
