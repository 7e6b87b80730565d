// The engine's load errors as the kinds the notice page names; stopped loads are no failure.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "backends/gtk/load_error_kind.h"

namespace playnook::host::gtk {
namespace {

// Checks the mapping from an error's domain and code, plus the network state, to a failure kind.
// The domain is part of the key because codes are numbered separately within each domain.
TEST(LoadErrorKind, MapsEngineErrors) {
  using K = LoadFailure;
  // Built at run time, since the domain macros call functions that return the registered quark.
  const struct {
    const char* name;
    GQuark domain;
    int code;
    // Decides only some rows: a closed connection is NotAnswering when online and NoNetwork when
    // offline. A refused one stays NotAnswering either way, and an unreachable network is
    // NoNetwork even when this is true.
    bool network;
    // Empty for loads that were cancelled, became a download or hit a restricted port.
    std::optional<LoadFailure> kind;
  } cases[] = {
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, K::NotAnswering},
      {"refused, monitor says offline", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, K::NotAnswering},
      {"reset", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, true, K::NotAnswering},
      {"reset while offline", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, false, K::NoNetwork},
      {"unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, K::NoNetwork},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, K::NoNetwork},
      {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, K::NoNetwork},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, K::TimedOut},
      {"tls", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, K::SecureConnection},
      {"engine transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true, K::NotAnswering},
      {"engine transport offline", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, false, K::NoNetwork},
      {"cancelled by a newer load", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false, std::nullopt},
      {"cancelled io", G_IO_ERROR, G_IO_ERROR_CANCELLED, true, std::nullopt},
      {"turned into a download", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true,
       std::nullopt},
      {"restricted port", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true, std::nullopt},
  };
  // Prints the row's name on a mismatch and goes on to the remaining rows.
  for (const auto& c : cases) EXPECT_EQ(load_failure_kind(c.domain, c.code, c.network), c.kind) << c.name;
}

}  // namespace
}  // namespace playnook::host::gtk
