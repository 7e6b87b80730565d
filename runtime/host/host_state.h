// What the host keeps for the run: the backend, the main-thread queue, the events, the host-call
// entry points and the labels of the open windows.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/backend.h"
#include "runtime/host/event_hub.h"
#include "runtime/host/main_thread_queue.h"

namespace playnook::host {

class WindowHandle;
class HostCalls;

// Shared by every handle; outlives the windows.
class HostState : public std::enable_shared_from_this<HostState> {
 public:
  explicit HostState(std::shared_ptr<backend::Backend> backend);

  backend::Backend& backend() { return *backend_; }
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
  std::shared_ptr<backend::Backend> backend_;
  MainThreadQueue queue_;
  EventHub events_;
  std::unique_ptr<HostCalls> calls_;
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> labels_;
};

}  // namespace playnook::host
