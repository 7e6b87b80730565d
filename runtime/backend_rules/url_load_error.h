// The URL loading system's errors (an NSError's domain and code, as a WKWebView reports a load
// that failed before anything of it was committed) as the portable kinds a user is told about.
#pragma once

#include <string_view>

#include "runtime/backend/load_end.h"

namespace playnook::backend_rules {

// A quiet end for loads that were stopped rather than failed (a newer navigation, a refused
// policy, a download, an address nothing handles) and for a page process that ended, which is
// reported on its own. `network_available` is what the system's network monitor last said.
backend::LoadEnd url_load_failure(std::string_view domain, long code, bool network_available);

}  // namespace playnook::backend_rules
