// The system's network monitor, for the windows' recovery: it says when the network comes back.
#include <gio/gio.h>

#include <memory>

#include "backends/gtk/gtk_backend_impl.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

void GtkBackend::watch_network(std::function<void()> on_available) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  auto& watcher = network_watchers_.emplace_back(std::make_unique<NetworkWatcher>());
  watcher->on_available = std::move(on_available);
  // The handler keeps the watcher's raw address, which stays good as more are added because each
  // watcher has its own heap allocation.
  watcher->handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                      G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                        // The signal reports network changes, not just recoveries,
                                        // so this may run again with no outage in between.
                                        if (available) static_cast<NetworkWatcher*>(data)->on_available();
                                      }),
                                      watcher.get());
}

// GLib's default monitor is shared and outlives the watcher: left connected, the handler would use
// freed memory.
NetworkWatcher::~NetworkWatcher() {
  if (handler != 0) g_signal_handler_disconnect(g_network_monitor_get_default(), handler);
}

}  // namespace playnook::backend::gtk
