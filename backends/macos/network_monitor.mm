// The system's network monitor, for the windows' recovery and the load error mapping.
#include <Network/Network.h>
#include <dispatch/dispatch.h>

#include <memory>
#include <utility>
#include <vector>

#include "backends/macos/macos_backend_impl.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend::macos {

void MacosBackend::watch_network(std::function<void()> on_available) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  network_->watchers.push_back(std::move(on_available));
}

// One monitor for the backend: it keeps the last status for the load error mapping and tells
// the watchers about every later change that leaves the network there. The system's path monitor
// exists from macOS 10.14; on 10.13 nothing watches: the network counts as there, the windows'
// recovery retries on its timers alone, and a failed load's own error still says "no network".
void MacosBackend::start_network_monitor() {
  if (@available(macOS 10.14, *)) {
    nw_path_monitor_t monitor = nw_path_monitor_create();
    if (monitor == nil) return;
    std::shared_ptr<NetworkState> state = network_;
    nw_path_monitor_set_queue(monitor, dispatch_get_main_queue());
    nw_path_monitor_set_update_handler(monitor, ^(nw_path_t path) {
      state->available = nw_path_get_status(path) == nw_path_status_satisfied;
      const bool first = !state->reported;
      state->reported = true;
      if (first || !state->available) return;
      // A watcher may add another while being told.
      const std::vector<std::function<void()>> watchers = state->watchers;
      for (const auto& watcher : watchers) watcher();
    });
    nw_path_monitor_start(monitor);
    network_monitor_ = monitor;
  }
}

void MacosBackend::stop_network_monitor() {
  if (network_monitor_ == nil) return;
  if (@available(macOS 10.14, *)) nw_path_monitor_cancel(network_monitor_);
  network_monitor_ = nil;
}

}  // namespace playnook::backend::macos
