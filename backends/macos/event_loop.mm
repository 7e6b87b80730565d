// The application's loop: the run, its end, tasks handed to it from other threads, and timers.
#import <Cocoa/Cocoa.h>
#include <dispatch/dispatch.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <utility>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/base/quit_signals.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend::macos {

namespace {
std::atomic<int> asked_by_signal{0};
}  // namespace

int signal_that_asked_to_quit() { return asked_by_signal.load(); }

// A signal asking the client to end is a quit like the menu's, through `terminate:` and the
// engine's own leaving; AppKit on its own lets these signals end the process at once. Their
// default action stays off while the sources take them on the main queue.
void MacosBackend::take_quit_signals() {
  for (const int number : base::quit_signals()) {
    ::signal(number, SIG_IGN);
    dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL, static_cast<uintptr_t>(number), 0,
                                                      dispatch_get_main_queue());
    dispatch_source_set_event_handler(source, ^{
      int none = 0;
      asked_by_signal.compare_exchange_strong(none, number);
      quit();
    });
    dispatch_resume(source);
    quit_signal_sources_.push_back(source);
  }
}

int MacosBackend::run(std::function<void()> on_ready) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  on_ready_ = std::move(on_ready);
  if (quit_requested_) return 0;
  take_quit_signals();
  @autoreleasepool {
    [NSApp run];
  }
  return 0;
}

void MacosBackend::finished_launching() {
  activate_application();
  auto ready = std::move(on_ready_);
  if (ready) ready();
}

// Before the loop runs, run() sees the request and returns at once; while the application is
// still launching, the request waits for the loop's first turn.
void MacosBackend::quit() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  quit_requested_ = true;
  if ([NSApp isRunning]) {
    [NSApp terminate:nil];
    return;
  }
  dispatch_async(dispatch_get_main_queue(), ^{
    [NSApp terminate:nil];
  });
}

void MacosBackend::wake(std::function<void()> task) {
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  dispatch_async(dispatch_get_main_queue(), ^{
    (*shared)();
  });
}

void MacosBackend::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(nanoseconds)), dispatch_get_main_queue(), ^{
    (*shared)();
  });
}

}  // namespace playnook::backend::macos
