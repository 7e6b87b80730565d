// The per-run invoke key: 16 bytes of system entropy, Z85-encoded to 20 characters.
#pragma once

#include <string>

#include "runtime/base/expected.h"

namespace playnook::host {

// Fails only when the system's entropy source does; the error carries the system's description.
Expected<std::string> draw_invoke_key();

}  // namespace playnook::host
