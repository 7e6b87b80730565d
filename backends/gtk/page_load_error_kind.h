// The engine's load errors as the portable ends of a load: a failure a user is told about, or a
// quiet end (cancelled, refused, a download, an address nothing handles).
#pragma once

#include <glib.h>

#include <string_view>

#include "runtime/backend/load_end.h"

namespace playnook::backend::gtk {

// `network_available` is what the system's network monitor says; `failing_uri` the address the
// engine names for the failed load.
LoadEnd load_end_kind(GQuark domain, int code, bool network_available, std::string_view failing_uri);

}  // namespace playnook::backend::gtk
