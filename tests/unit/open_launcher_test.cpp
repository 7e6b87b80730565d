#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/launcher.h"
#include "app/shell/open_command.h"

namespace playnook::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the recording launcher wrote about how it was started.
struct Record {
  std::map<std::string, std::string> facts;  // pid, sid, pgid, null, fds
  std::vector<std::string> args;
};

// Runs launches against the recording program, in a directory of its own.
class OpenLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "playnook-launch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    record_ = dir_ / "record";
    ::setenv("PLAYNOOK_RECORD_FILE", record_.c_str(), 1);
    ::unsetenv("PLAYNOOK_RECORD_EXIT");
    for (const char* name : {"firefox", "gio", "google-chrome"})
      fs::create_symlink(PLAYNOOK_RECORD_LAUNCH, dir_ / name);
  }
  void TearDown() override {
    ::unsetenv("PLAYNOOK_RECORD_FILE");
    ::unsetenv("PLAYNOOK_RECORD_EXIT");
    fs::remove_all(dir_);
  }

  OpenCommand command() const {
    return std::move(OpenCommand::create(nullptr, LaunchSettings{PLAYNOOK_RECORD_LAUNCH, dir_.string()}).value());
  }

  // Waits for a detached launcher, which may still be starting when the call returns.
  Record read_record(std::chrono::seconds patience = std::chrono::seconds(10)) const {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!fs::exists(record_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Record record;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) {
      std::string name = line.substr(0, line.find(' '));
      std::string value = line.size() > name.size() ? line.substr(name.size() + 1) : "";
      if (name == "arg") {
        record.args.push_back(value);
      } else {
        record.facts[name] = value;
      }
    }
    return record;
  }

  fs::path dir_;
  fs::path record_;
};

constexpr const char* kAwkwardAddress = "https://example.com/a b?q=\"x\";rm -rf ~ 'y' $(id)";

TEST_F(OpenLauncher, DetachedLaunchRunsInItsOwnSessionOnTheNullDevice) {
  // A descriptor without close-on-exec must not reach the launcher.
  int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 0);
  auto result = command().run(json{{"path", kAwkwardAddress}}, access::LocalOrigin{});
  ::close(inherited);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(result->is_null());

  // The intermediate child has been reaped and the launcher is not our child: nothing to wait for.
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  Record record = read_record();
  EXPECT_EQ(record.args, std::vector<std::string>{kAwkwardAddress});
  EXPECT_EQ(record.facts["sid"], record.facts["pid"]);  // a session leader
  EXPECT_NE(record.facts["sid"], std::to_string(::getsid(0)));
  EXPECT_EQ(record.facts["null"], "111");
  EXPECT_EQ(record.facts["fds"], "");
}

TEST_F(OpenLauncher, DetachedLaunchReportsAnOpenerThatCannotRun) {
  auto missing = launch_detached((dir_ / "no-such-opener").string(), "https://example.com");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  fs::path not_executable = dir_ / "plain-file";
  std::ofstream(not_executable) << "not a program\n";
  auto refused = launch_detached(not_executable.string(), "https://example.com");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Permission denied (os error 13)");
}

TEST_F(OpenLauncher, NamedLaunchRunsTheApplicationsProgramDetached) {
  struct Case {
    const char* with;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"Firefox", {kAwkwardAddress}},
      {"gio", {"open", kAwkwardAddress}},
  };
  for (const Case& c : cases) {
    fs::remove(record_);
    auto result = command().run(json{{"path", kAwkwardAddress}, {"with", c.with}}, access::LocalOrigin{});
    ASSERT_TRUE(result) << result.error().message;
    Record record = read_record();
    EXPECT_EQ(record.args, c.args) << c.with;
    EXPECT_EQ(record.facts["sid"], record.facts["pid"]) << c.with;  // a session of its own
    EXPECT_EQ(record.facts["null"], "111");
    EXPECT_EQ(record.facts["fds"], "");
  }
}

TEST_F(OpenLauncher, NamedLaunchDoesNotWaitForAProgramThatKeepsRunning) {
  // A browser started by name runs until the user quits it; the call must not last that long.
  const fs::path pid_file = dir_ / "running.pid";
  const fs::path program = dir_ / "chromium";
  std::ofstream(program) << "#!/bin/sh\necho $$ > '" << pid_file.string() << ".part' && mv '" << pid_file.string()
                         << ".part' '" << pid_file.string() << "'\nexec sleep 300\n";
  fs::permissions(program, fs::perms::owner_all);
  const OpenCommand open = command();
  auto pending = std::async(std::launch::async, [&open] {
    return open.run(json{{"path", "https://example.com"}, {"with", "chromium"}}, access::LocalOrigin{});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(pid_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0) << "the program never started";
  // Generous: the call only forks and executes; it fails here only if it waits for the program.
  const bool returned = pending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_EQ(::kill(pid, 0), 0) << "the program is still running";
  ::kill(pid, SIGTERM);
  auto result = pending.get();
  EXPECT_TRUE(returned) << "the call waited for the program it started";
  EXPECT_TRUE(result) << result.error().message;
}

TEST_F(OpenLauncher, LaunchFailureNamesTheCommandLineAndStatus) {
  // Not installed: reported with the status a shell gives for a command it cannot find.
  auto missing = command().run(json{{"path", "https://example.com/\"q\""}, {"with", "safari"}}, access::LocalOrigin{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            R"(Launcher "safari" "https://example.com/\"q\"" failed with ExitStatus(unix_wait_status(32512)))");
  // The waiting launch (the system opener with an application name, on macOS) reports the status.
  ::setenv("PLAYNOOK_RECORD_EXIT", "3", 1);
  auto failed = launch_and_wait(CommandLine{"google-chrome", {"https://example.com/\"q\""}}, dir_.string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            R"(Launcher "google-chrome" "https://example.com/\"q\"" failed with ExitStatus(unix_wait_status(768)))");
}

TEST(OpenLauncherPath, ResolvesOnlyExecutableFilesInAbsoluteDirectories) {
  EXPECT_EQ(resolve_program("/bin/sh", ""), "/bin/sh");
  EXPECT_EQ(resolve_program("sh", "/nonexistent::/bin"), "/bin/sh");
  EXPECT_EQ(resolve_program("sh", ".:bin"), std::nullopt);
  EXPECT_EQ(resolve_program("no-such-program-here", "/bin:/usr/bin"), std::nullopt);
  EXPECT_EQ(resolve_program("", "/bin"), std::nullopt);
}

}  // namespace
}  // namespace playnook::shell
