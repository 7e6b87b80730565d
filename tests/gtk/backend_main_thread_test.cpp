// Every override of the GTK backend but wake() is main-thread-only: called from another thread once
// the event loop's thread is recorded, each stops the program with the fatal line naming it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/gtk/gtk_backend.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {
namespace {

struct Override {
  std::string function;
  std::function<void(Backend&)> call;
};

// A backend on this display (no windows), this thread recorded as the main one, then `call` made
// on a thread of its own.
void call_from_another_thread(const std::function<void(Backend&)>& call) {
  BackendConfig config;
  config.application_id = "com.playnook.desktop.threadcheck";
  std::shared_ptr<Backend> backend = make_gtk_backend(std::move(config));
  if (!backend) std::abort();  // no display: not the death the test waits for
  base::record_main_thread();
  std::thread([&] { call(*backend); }).join();
}

TEST(GtkBackendMainThreadDeathTest, EveryOverrideButWakeStopsWhenCalledFromAnotherThread) {
  if (!PLAYNOOK_THREAD_CHECKS) GTEST_SKIP() << "the main-thread checks are compiled out of this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string label = "main";
  const std::vector<Override> overrides = {
      {"quit", [](Backend& b) { b.quit(); }},
      {"run_after", [](Backend& b) { b.run_after(std::chrono::milliseconds(1), [] {}); }},
      {"create_window", [](Backend& b) { (void)b.create_window(WindowSettings{}); }},
      {"show_window", [&](Backend& b) { (void)b.show_window(label); }},
      {"focus_window", [&](Backend& b) { (void)b.focus_window(label); }},
      {"close_window", [&](Backend& b) { (void)b.close_window(label); }},
      {"hide_window", [&](Backend& b) { (void)b.hide_window(label); }},
      {"start_dragging", [&](Backend& b) { (void)b.start_dragging(label); }},
      {"toggle_maximize", [&](Backend& b) { (void)b.toggle_maximize(label); }},
      {"evaluate_script", [&](Backend& b) { (void)b.evaluate_script(label, "1"); }},
      {"window_state", [&](Backend& b) { (void)b.window_state(label); }},
      {"load_url", [&](Backend& b) { (void)b.load_url(label, "http://127.0.0.1/"); }},
      {"reload", [&](Backend& b) { (void)b.reload(label); }},
      {"stop_loading", [&](Backend& b) { (void)b.stop_loading(label); }},
      {"show_notice", [&](Backend& b) { (void)b.show_notice(label, "notice.html"); }},
      {"hide_notice", [&](Backend& b) { (void)b.hide_notice(label); }},
      {"watch_network", [](Backend& b) { b.watch_network([] {}); }},
      {"monitors", [](Backend& b) { (void)b.monitors(); }},
      {"cursor_position", [](Backend& b) { (void)b.cursor_position(); }},
      {"run", [](Backend& b) { (void)b.run([] {}); }},
  };
  for (const Override& entry : overrides) {
    SCOPED_TRACE(entry.function);
    EXPECT_DEATH(call_from_another_thread(entry.call),
                 "failed at [./]*backends/gtk/[a-z_]+\\.cpp:[0-9]+: " + entry.function + " called off the main thread");
  }
}

TEST(GtkBackendMainThread, WakeIsForAnyThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        call_from_another_thread([](Backend& b) { b.wake([] {}); });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace playnook::backend::gtk
