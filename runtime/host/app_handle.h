// Handles through which the program reaches the host: copyable, usable from any thread.
// Windows are found only by label; operations are carried out on the main thread in the order issued.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/backend.h"
#include "runtime/base/expected.h"
#include "runtime/host/event_hub.h"
#include "runtime/host/main_thread_queue.h"

namespace playnook::host {

class WindowHandle;
class HostCalls;

// Shared by every handle; outlives the windows.
class HostState : public std::enable_shared_from_this<HostState> {
 public:
  explicit HostState(std::shared_ptr<Backend> backend);

  Backend& backend() { return *backend_; }
  // Any thread.
  void post(MainThreadQueue::Task task) { queue_.push(std::move(task)); }
  bool has_window(std::string_view label) const;
  std::vector<std::string> window_labels() const;

  EventHub& events() { return events_; }
  // The host-call entry points; set once while the host is built.
  HostCalls* calls() const { return calls_.get(); }
  void set_calls(std::unique_ptr<HostCalls> calls);
  ~HostState();

  // Main thread, called by the backend.
  void window_created(std::string_view label);
  void window_destroyed(std::string_view label);
  WindowHandle handle_for(std::string_view label);

 private:
  std::shared_ptr<Backend> backend_;
  MainThreadQueue queue_;
  EventHub events_;
  std::unique_ptr<HostCalls> calls_;
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> labels_;
};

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

 private:
  std::shared_ptr<HostState> state_;
  std::string label_;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<HostState> state) : state_(std::move(state)) {}
  std::optional<WindowHandle> get_window(std::string_view label) const;
  // Main thread only.
  Status create_window(const WindowSettings& settings) const;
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
