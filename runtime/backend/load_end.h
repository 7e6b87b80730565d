// How a window's top-level load ended without its document: a failure a user is told about, or
// an end that is nobody's trouble (the load was cancelled, refused by a navigation rule, turned
// into a download, or went to an address no handler takes). Backends map their engine's errors
// onto this.
#pragma once

#include <variant>

#include "runtime/backend/load_failure.h"

namespace playnook::backend {

enum class QuietEnd {
  Cancelled,          // stopped: by the page (window.stop), a newer load, or the host
  Blocked,            // a navigation rule or the engine's policy refused it
  Download,           // the answer is a file to save, not a page
  UnsupportedScheme,  // an address no handler takes (mailto:, an unknown scheme)
};

using LoadEnd = std::variant<LoadFailure, QuietEnd>;

}  // namespace playnook::backend
