/*
 * Ties the backend, task queue, events and open window labels together for one run. Posted tasks
 * wake the backend, which drains the queue, while event scripts go to the backend only for labels
 * still open. The backend's created and destroyed reports maintain the label set, which has its
 * own mutex because it can be read from other threads.
 */
#include "runtime/host/host_state.h"

#include "runtime/base/main_thread.h"
#include "runtime/host/app_handle.h"
#include "runtime/host/host_calls.h"

namespace playnook::host {

HostState::HostState(std::shared_ptr<backend::Backend> backend)
    : backend_(std::move(backend)),
      queue_([this] { backend_->wake([this] { queue_.drain(); }); }),
      events_([this](const std::string& label, const std::string& script) {
        if (has_window(label)) (void)backend_->evaluate_script(label, script);
      }) {}

// Defined here because destroying calls_ needs the complete HostCalls type, which the header only
// declares.
HostState::~HostState() = default;

void HostState::set_calls(std::unique_ptr<HostCalls> calls) { calls_ = std::move(calls); }

std::vector<std::string> HostState::window_labels() const {
  std::lock_guard lock(mutex_);
  return {labels_.begin(), labels_.end()};
}

bool HostState::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return labels_.find(label) != labels_.end();
}

void HostState::window_created(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  std::lock_guard lock(mutex_);
  labels_.emplace(label);
}

void HostState::window_destroyed(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  bool none_left = false;
  {
    std::lock_guard lock(mutex_);
    if (auto it = labels_.find(label); it != labels_.end()) labels_.erase(it);
    none_left = labels_.empty();
  }
  // Runs after the label lock is released and before quitting, so no listener of this window
  // remains.
  events_.forget_webview(label);
  // The last window gone ends the run; nothing vetoes it.
  if (none_left) backend_->quit();
}

WindowHandle HostState::handle_for(std::string_view label) {
  // shared_from_this throws unless a shared_ptr already owns this state.
  return WindowHandle(shared_from_this(), std::string(label));
}

}  // namespace playnook::host
