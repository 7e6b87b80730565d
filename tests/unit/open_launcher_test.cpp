#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/launcher.h"
#include "app/shell/open_command.h"

namespace playnook::access {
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
    for (const char* name : {"firefox", "gio", "google-chrome"}) fs::create_symlink(PLAYNOOK_RECORD_LAUNCH, dir_ / name);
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
  auto result = command().run(json{{"path", kAwkwardAddress}});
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

TEST_F(OpenLauncher, NamedLaunchWaitsForTheApplicationsProgram) {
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
    auto result = command().run(json{{"path", kAwkwardAddress}, {"with", c.with}});
    ASSERT_TRUE(result) << result.error().message;
    // Waited for: the record is complete when the call returns.
    ASSERT_TRUE(fs::exists(record_)) << c.with;
    Record record = read_record();
    EXPECT_EQ(record.args, c.args) << c.with;
    EXPECT_EQ(record.facts["sid"], std::to_string(::getsid(0)));
    EXPECT_EQ(record.facts["null"], "111");
  }
}

TEST_F(OpenLauncher, NamedLaunchFailureNamesTheCommandLineAndStatus) {
  struct Case {
    const char* with;
    const char* exit;
    std::string message;
  };
  const Case cases[] = {
      // Not installed: reported with the status a shell gives for a command it cannot find.
      {"safari", "0",
       R"(Launcher "safari" "https://example.com/\"q\"" failed with ExitStatus(unix_wait_status(32512)))"},
      {"chrome", "3",
       R"(Launcher "google-chrome" "https://example.com/\"q\"" failed with ExitStatus(unix_wait_status(768)))"},
  };
  for (const Case& c : cases) {
    ::setenv("PLAYNOOK_RECORD_EXIT", c.exit, 1);
    auto result = command().run(json{{"path", "https://example.com/\"q\""}, {"with", c.with}});
    ASSERT_FALSE(result) << c.with;
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(OpenLauncherPath, ResolvesOnlyExecutableFilesInAbsoluteDirectories) {
  EXPECT_EQ(resolve_program("/bin/sh", ""), "/bin/sh");
  EXPECT_EQ(resolve_program("sh", "/nonexistent::/bin"), "/bin/sh");
  EXPECT_EQ(resolve_program("sh", ".:bin"), std::nullopt);
  EXPECT_EQ(resolve_program("no-such-program-here", "/bin:/usr/bin"), std::nullopt);
  EXPECT_EQ(resolve_program("", "/bin"), std::nullopt);
}

}  // namespace
}  // namespace playnook::access
