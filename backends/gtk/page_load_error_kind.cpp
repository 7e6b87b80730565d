#include "backends/gtk/page_load_error_kind.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace playnook::backend::gtk {

namespace {
bool is_http(std::string_view uri) { return uri.starts_with("http://") || uri.starts_with("https://"); }
}  // namespace

LoadEnd load_end_kind(GQuark domain, int code, bool network_available, std::string_view failing_uri) {
  if (domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_CANCELLED) return QuietEnd::Cancelled;
  if (domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
    return QuietEnd::UnsupportedScheme;
  if (domain == G_IO_ERROR && code == G_IO_ERROR_CANCELLED) return QuietEnd::Cancelled;
  if (domain == WEBKIT_POLICY_ERROR) {
    switch (code) {
      // Measured (2.50): a mailto: link or an unknown scheme ends with "The URL can't be shown".
      case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI: return QuietEnd::UnsupportedScheme;
      // Measured: an answer saved as a file ends with "Frame load interrupted" once the
      // download has started.
      case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
      case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE: return QuietEnd::Download;
      default: return QuietEnd::Blocked;
    }
  }
  if (domain == WEBKIT_DOWNLOAD_ERROR) return QuietEnd::Download;
  if (domain == WEBKIT_PLUGIN_ERROR) return QuietEnd::Blocked;
  // Measured: a redirect to a scheme other than HTTP ends with an error of no domain, code 0.
  if (domain == 0 && !failing_uri.empty() && !is_http(failing_uri)) return QuietEnd::UnsupportedScheme;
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
  // Any failure counts as no network while the system reports none; a name that does not
  // resolve while it is there is the recovery's to judge (the site's name always exists).
  if (!network_available) return LoadFailure::NoNetwork;
  if (domain == G_RESOLVER_ERROR) return LoadFailure::NameNotFound;
  return LoadFailure::NotAnswering;
}

}  // namespace playnook::backend::gtk
