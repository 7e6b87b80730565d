#include "app/shell/child_exec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "app/shell/process_environment.h"

#if defined(__APPLE__)
#include <spawn.h>
#endif

namespace playnook::shell {

#if defined(__APPLE__)

// Darwin's posix_spawn can replace the calling process (POSIX_SPAWN_SETEXEC) and close every
// descriptor not named in its file actions (POSIX_SPAWN_CLOEXEC_DEFAULT), in one system call:
// nothing to close by hand, and the report descriptor closes with the rest once the program runs.
struct ChildExec::Settings {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  bool attributes_made = false;
  bool actions_made = false;
  Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  ~Settings() {
    if (actions_made) posix_spawn_file_actions_destroy(&actions);
    if (attributes_made) posix_spawnattr_destroy(&attributes);
  }
};

Expected<ChildExec> ChildExec::prepare() {
  auto settings = std::make_unique<Settings>();
  int error = posix_spawnattr_init(&settings->attributes);
  settings->attributes_made = error == 0;
  if (error == 0) {
    error = posix_spawnattr_setflags(&settings->attributes, POSIX_SPAWN_SETEXEC | POSIX_SPAWN_CLOEXEC_DEFAULT);
  }
  if (error == 0) {
    error = posix_spawn_file_actions_init(&settings->actions);
    settings->actions_made = error == 0;
  }
  for (int stream = 0; stream <= 2 && error == 0; ++stream) {
    error = posix_spawn_file_actions_addinherit_np(&settings->actions, stream);
  }
  if (error != 0) return Error{std::generic_category().message(error) + " (os error " + std::to_string(error) + ")"};
  return ChildExec(std::move(settings));
}

int ChildExec::close_inherited(int& /*report*/) const { return 0; }

int ChildExec::exec(const char* path, char* const argv[]) const {
  return posix_spawn(nullptr, path, &settings_->actions, &settings_->attributes, argv, process_environment());
}

#else

struct ChildExec::Settings {
  long max_fd = 0;  // where closing one by one stops, when the kernel cannot close a range
};

Expected<ChildExec> ChildExec::prepare() {
  auto settings = std::make_unique<Settings>();
  settings->max_fd = ::sysconf(_SC_OPEN_MAX);
  return ChildExec(std::move(settings));
}

// Keeps the report pipe as descriptor 3 and closes everything else the host had open.
int ChildExec::close_inherited(int& report) const {
  if (report != 3) {
    if (::dup3(report, 3, O_CLOEXEC) < 0) return errno;
    report = 3;
  }
  if (::close_range(4, ~0U, 0) != 0) {
    for (long fd = 4; fd < settings_->max_fd; ++fd) ::close(static_cast<int>(fd));
  }
  return 0;
}

int ChildExec::exec(const char* path, char* const argv[]) const {
  ::execve(path, argv, process_environment());
  return errno;
}

#endif

ChildExec::ChildExec(std::unique_ptr<Settings> settings) : settings_(std::move(settings)) {}
ChildExec::ChildExec(ChildExec&&) noexcept = default;
ChildExec& ChildExec::operator=(ChildExec&&) noexcept = default;
ChildExec::~ChildExec() = default;

}  // namespace playnook::shell
