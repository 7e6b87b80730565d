// Lossy UTF-8 repair for text that came from bytes (decoded paths, embedded pages).
#pragma once

#include <string>
#include <string_view>

namespace playnook::context {

// Returns the bytes unchanged when they are valid UTF-8. Otherwise each maximal ill-formed
// subsequence (the Unicode "substitution of maximal subparts" rule) becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace playnook::context
