// Handles through which the program reaches the host: copyable, usable from any thread.
// Windows are found only by label; operations are carried out on the main thread in the order issued.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/backend.h"
#include "runtime/base/expected.h"
#include "runtime/host/host_state.h"

namespace playnook::host {

class WindowHandle {
 public:
  WindowHandle(std::shared_ptr<HostState> state, std::string label)
      : state_(std::move(state)), label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  // Queued for the main thread; a window that is gone by then is skipped without a message.
  Status show() const;
  Status set_focus() const;
  Status close() const;
  // Page recovery (Backend::load_url and what follows it).
  Status load_url(std::string url) const;
  Status reload() const;
  Status stop_loading() const;
  Status show_notice(std::string app_page) const;
  Status hide_notice() const;
  Status go_back() const;
  Status show_progress_line(bool shown) const;

 private:
  std::shared_ptr<HostState> state_;
  std::string label_;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<HostState> state) : state_(std::move(state)) {}
  std::optional<WindowHandle> get_window(std::string_view label) const;
  // Main thread only.
  Status create_window(const backend::WindowSettings& settings) const;
  // Any thread: ends the run with status 0.
  void exit() const;
  // Main thread only: `task` runs on the main thread after `delay`.
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) const;
  // Main thread only: `on_available` runs on the main thread whenever the network is reported there.
  void watch_network(std::function<void()> on_available) const;

 private:
  std::shared_ptr<HostState> state_;
};

}  // namespace playnook::host
