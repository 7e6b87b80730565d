// UTF-8 checks and lossy repair for text that came from bytes (decoded paths, embedded pages,
// what the environment hands the program).
#pragma once

#include <string>
#include <string_view>

namespace playnook::context {

// Returns the bytes unchanged when they are valid UTF-8. Otherwise each maximal ill-formed
// subsequence (the Unicode "substitution of maximal subparts" rule) becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace playnook::context
