// The application's loop: the run, its end, tasks handed to it from other threads, and timers.
#import <Cocoa/Cocoa.h>
#include <dispatch/dispatch.h>

#include <memory>
#include <utility>

#include "backends/macos/macos_backend_impl.h"

namespace playnook::backend::macos {

int MacosBackend::run(std::function<void()> on_ready) {
  on_ready_ = std::move(on_ready);
  if (quit_requested_) return 0;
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
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(nanoseconds)), dispatch_get_main_queue(), ^{
    (*shared)();
  });
}

}  // namespace playnook::backend::macos
