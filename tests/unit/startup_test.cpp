// Start-up pieces of the application: the main thread's names, the reveal fallback's thread,
// and the address the main window loads.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/process_setup.h"
#include "app/reveal.h"
#include "app/setup_hook.h"
#include "runtime/base/detached_thread.h"
#include "runtime/base/fatal.h"

namespace playnook {
namespace {

// The calling thread's name as the system keeps it (what ps and top show).
std::string system_thread_name() {
  std::ifstream comm("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(ProcessSetup, NamesTheThreadMainForFatalMessagesOnly) {
  // On its own thread: prepare_process names the thread it runs on, as it does the main one.
  std::thread([] {
    const std::string before = system_thread_name();
    ASSERT_FALSE(before.empty());
    prepare_process();
    EXPECT_EQ(base::current_thread_name(), "main");
    EXPECT_EQ(system_thread_name(), before) << "the system name (the process's, on the main thread) is kept";
    const std::string line = base::fatal_line("boom", "cause", base::SourcePlace::current());
    EXPECT_EQ(line.rfind("thread 'main' failed at ", 0), 0U) << line;
  }).join();
}

// glibc hands a new thread the smallest cached stack of an ended thread that is large enough
// (up to four times the size asked for), so a 2 MiB thread may run on the 8 MiB stack of an
// earlier thread. While these hold every such stack, a new thread gets one of its own size.
class StackCacheHogs {
 public:
  StackCacheHogs() {
    for (int i = 0; i < 8; ++i)
      hogs_.emplace_back([this] {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return released_; });
      });
  }
  ~StackCacheHogs() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    done_.notify_all();
    for (std::thread& hog : hogs_) hog.join();
  }
  StackCacheHogs(const StackCacheHogs&) = delete;
  StackCacheHogs& operator=(const StackCacheHogs&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool released_ = false;
  std::vector<std::thread> hogs_;
};

TEST(RevealFallback, ThreadGetsTheStackItAskedFor) {
  EXPECT_EQ(kRevealFallbackStack, 2U * 1024 * 1024);
  const StackCacheHogs hogs;
  auto stack = std::make_shared<std::promise<std::size_t>>();
  auto result = stack->get_future();
  ASSERT_TRUE(base::start_detached_thread(kRevealFallbackStack, [stack] {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }
    stack->set_value(size);
  }));
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(result.get(), kRevealFallbackStack);
}

TEST(SetupHook, MainWindowLoadsTheParsedAddress) {
  struct Case {
    const char* site_url;
    const char* loaded;  // nullptr: does not parse
  };
  const Case cases[] = {
      {"https://playnook.example/arcade", "https://playnook.example/arcade"},
      {"HTTPS://Playnook.EXAMPLE/arcade", "https://playnook.example/arcade"},
      {"https://playnook.example:443/arcade", "https://playnook.example/arcade"},
      {"http://127.0.0.1:47831/arcade?from=desktop#top", "http://127.0.0.1:47831/arcade?from=desktop#top"},
      {"https://playnook.example", "https://playnook.example/"},
      {"/arcade", nullptr},
      {"https://play nook.example/arcade", nullptr},
  };
  for (const Case& c : cases) {
    auto address = main_window_address(c.site_url);
    if (c.loaded == nullptr) {
      EXPECT_FALSE(address) << c.site_url;
    } else {
      ASSERT_TRUE(address) << c.site_url;
      EXPECT_EQ(*address, c.loaded) << c.site_url;
    }
  }
  EXPECT_TRUE(main_window_address(kSiteUrl)) << "the compiled-in address parses";
}

}  // namespace
}  // namespace playnook
