#include "backends/gtk/load_error_kind.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace playnook::host::gtk {

std::optional<LoadFailure> load_failure_kind(GQuark domain, int code, bool network_available) {
  if (domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_CANCELLED) return std::nullopt;
  if (domain == G_IO_ERROR && code == G_IO_ERROR_CANCELLED) return std::nullopt;
  if (domain == WEBKIT_POLICY_ERROR || domain == WEBKIT_DOWNLOAD_ERROR || domain == WEBKIT_PLUGIN_ERROR)
    return std::nullopt;
  if (domain == G_TLS_ERROR) return LoadFailure::SecureConnection;
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return LoadFailure::NoNetwork;
      case G_IO_ERROR_CONNECTION_REFUSED:
        // Something answered, with a refusal: the network is there.
        return LoadFailure::NotAnswering;
      default: break;
    }
  }
  // The site's name always exists: when it does not resolve, the network (or its name service)
  // is what is missing. Any other failure counts as no network while the system reports none.
  if (domain == G_RESOLVER_ERROR || !network_available) return LoadFailure::NoNetwork;
  return LoadFailure::NotAnswering;
}

}  // namespace playnook::host::gtk
