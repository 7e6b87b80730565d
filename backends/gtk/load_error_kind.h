// The engine's load errors as the portable kinds a user is told about.
#pragma once

#include <glib.h>

#include <optional>

#include "runtime/recovery/load_failure.h"

namespace playnook::host::gtk {

// Nothing for loads that were stopped rather than failed (a newer navigation, a refused policy,
// a download). `network_available` is what the system's network monitor says.
std::optional<LoadFailure> load_failure_kind(GQuark domain, int code, bool network_available);

}  // namespace playnook::host::gtk
