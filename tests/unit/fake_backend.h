// A backend without a window system: records window operations in the order they are carried out.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/backend/backend.h"
#include "runtime/host/app_handle.h"

namespace playnook::testing {

// Stands in for a real backend in unit tests, carrying out each request at once on the calling
// thread. Most window operations end in record(), which appends a line to log; scripts, timers and
// network watchers go into public vectors for a test to read or fire. attach() must come before
// any call that creates, closes or queries a window, since those go through host_. Only tasks_ is
// guarded by the mutex, so wake() may be called from any thread while everything else belongs to
// one thread.
class FakeBackend : public backend::Backend {
 public:
  void attach(host::HostState& state) override { host_ = &state; }
  int run(std::function<void()> on_ready) override {
    log.push_back("ready");
    on_ready();
    // Tasks woken during on_ready() run here, before run() returns; nothing waits for later ones,
    // so a test calls drain() again for those.
    drain();
    return 0;
  }
  void quit() override { log.push_back("quit"); }
  void wake(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Runs woken tasks as the event loop would, on the calling ("main") thread.
  void drain() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        // The task is moved out and the lock released before it runs, because a task may call
        // wake(), which takes the same non-recursive mutex and would deadlock. Tasks added that
        // way are picked up by a later pass of the loop.
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  Status create_window(const backend::WindowSettings& settings) override {
    log.push_back("create " + settings.label);
    // The host is told inside the call and after the log entry, so whatever it does in response is
    // logged after the "create" line.
    host_->window_created(settings.label);
    return success();
  }
  Status show_window(std::string_view label) override { return record("show", label); }
  Status focus_window(std::string_view label) override { return record("focus", label); }
  Status close_window(std::string_view label) override {
    (void)record("close", label);
    // The host hears of the destruction before close_window() returns, with no trip through the
    // task queue.
    host_->window_destroyed(label);
    return success();
  }

  Status hide_window(std::string_view label) override { return record("hide", label); }
  Status start_dragging(std::string_view label) override { return record("drag", label); }
  Status toggle_maximize(std::string_view label) override { return record("maximize", label); }
  // Scripts stay out of log, so their order relative to window operations is not recorded.
  Status evaluate_script(std::string_view label, const std::string& script) override {
    scripts.emplace_back(std::string(label), script);
    return success();
  }
  std::optional<backend::WindowState> window_state(std::string_view label) override {
    // The host decides which windows exist; for a known one, only the title is filled in, with the
    // label.
    if (!host_->has_window(label)) return std::nullopt;
    backend::WindowState state;
    state.title = std::string(label);
    return state;
  }
  std::vector<backend::MonitorInfo> monitors() override { return {}; }
  Status load_url(std::string_view label, const std::string& url) override {
    return record("load_url", std::string(label) + " " + url);
  }
  Status reload(std::string_view label) override { return record("reload", label); }
  Status stop_loading(std::string_view label) override { return record("stop_loading", label); }
  Status show_notice(std::string_view label, const std::string& page) override {
    return record("show_notice", std::string(label) + " " + page);
  }
  Status hide_notice(std::string_view label) override { return record("hide_notice", label); }
  Status go_back(std::string_view label) override { return record("go_back", label); }
  Status show_progress_line(std::string_view label, bool shown) override {
    // Showing the line on "main" logs "show_progress_line main 1", hiding it ends in 0.
    return record("show_progress_line", std::string(label) + (shown ? " 1" : " 0"));
  }
  // Kept for the test to fire.
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    timers.emplace_back(delay, std::move(task));
  }
  void watch_network(std::function<void()> on_available) override {
    network_watchers.push_back(std::move(on_available));
  }
  std::optional<backend::PhysicalPosition> cursor_position() override { return std::nullopt; }

  std::vector<std::string> log;
  std::vector<std::pair<std::string, std::string>> scripts;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  std::vector<std::function<void()>> network_watchers;

 private:
  // Writes the operation, a space and the label, so record("show", "main") logs "show main". It
  // reports success even for a label that was never created.
  Status record(std::string_view op, std::string_view label) {
    log.push_back(std::string(op) + " " + std::string(label));
    return success();
  }
  // Not owned: the state passed to attach() must outlive its use here.
  host::HostState* host_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace playnook::testing
