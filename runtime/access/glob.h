// Glob patterns for window and web-view labels.
#pragma once

#include <string_view>

namespace playnook::access {

// True when `pattern` matches the whole of `text`. `*` matches any run of characters (also
// none), `?` one character, `[abc]`, `[a-z]` and `[!abc]` (or `[^abc]`) one character of a
// class; `\` takes the next character literally. A `[` without its closing `]` is literal.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace playnook::access
