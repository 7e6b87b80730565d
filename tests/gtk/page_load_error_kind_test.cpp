// The engine's load errors as the kinds the notice page names; stopped, refused and saved loads
// end quietly. The codes of the quiet ends are the ones WebKitGTK 2.50 was measured to give.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "backends/gtk/page_load_error_kind.h"

namespace playnook::backend::gtk {
namespace {

// Runs a table of engine errors through load_end_kind and compares each result with the expected
// end. A row supplies the error's domain and code, whether the network is up, and the failing
// address; the result is either a LoadFailure or a QuietEnd, both held as a LoadEnd. The rows are
// independent, so their order carries no meaning.
TEST(LoadErrorKind, MapsEngineErrors) {
  using K = LoadFailure;
  // The GLib and WebKit domain names are macros that call quark functions, so this table is built
  // at run time and cannot be constexpr.
  const struct {
    const char* name;
    GQuark domain;
    int code;
    // False turns a closed connection, an unresolved name or a transport error into NoNetwork,
    // while a refused connection stays NotAnswering and a cancelled load stays Cancelled.
    bool network;
    LoadEnd kind;
    const char* uri = "http://site.example/arcade";
  } cases[] = {
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, K::NotAnswering},
      {"refused, monitor says offline", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, K::NotAnswering},
      {"reset", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, true, K::NotAnswering},
      {"reset while offline", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, false, K::NoNetwork},
      {"unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, K::NoNetwork},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, K::NoNetwork},
      {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, K::NameNotFound},
      {"name not found while offline", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false, K::NoNetwork},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, K::TimedOut},
      {"tls", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, K::SecureConnection},
      {"engine transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true, K::NotAnswering},
      {"engine transport offline", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, false, K::NoNetwork},
      {"cancelled by a newer load or window.stop", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false,
       QuietEnd::Cancelled},
      {"cancelled io", G_IO_ERROR, G_IO_ERROR_CANCELLED, true, QuietEnd::Cancelled},
      {"turned into a download", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true,
       QuietEnd::Download},
      {"download error", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER, true, QuietEnd::Download},
      {"mailto or an unknown scheme", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, true,
       QuietEnd::UnsupportedScheme, "mailto:x@example.com"},
      {"unknown protocol", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, true,
       QuietEnd::UnsupportedScheme},
      {"redirected to another scheme", 0, 0, true, QuietEnd::UnsupportedScheme, "kestrel://localhost/x"},
      {"no domain, an http address", 0, 0, true, K::NotAnswering},
      {"restricted port", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true, QuietEnd::Blocked},
      {"plug-in", WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_FAILED, true, QuietEnd::Blocked},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the name identifies the row that
  // failed.
  for (const auto& c : cases) EXPECT_EQ(load_end_kind(c.domain, c.code, c.network, c.uri), c.kind) << c.name;
}

}  // namespace
}  // namespace playnook::backend::gtk
