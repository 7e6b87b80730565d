// JSON reading and writing for host-call payloads and replies, hardened against hostile input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/base/expected.h"

namespace playnook::base {

// Deeper documents are refused before parsing: destroying and dumping values recurse.
inline constexpr std::size_t kMaxJsonDepth = 512;
// Larger JSON texts are refused: a parsed value takes many times its text's size in memory.
inline constexpr std::size_t kMaxJsonTextBytes = std::size_t{32} * 1024 * 1024;

// Parses `text` as one JSON document nested at most `max_depth` deep. Errors read
// "invalid JSON payload: ...".
Expected<nlohmann::json> parse_json_bounded(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// A character a JSON string holds as it is, in text kept to printable ASCII: no escape needed.
constexpr bool is_plain_json_char(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

// Compact JSON text that never throws: invalid UTF-8 in strings becomes U+FFFD.
// With `ascii_only`, every non-ASCII character is written as a \u escape.
std::string dump_json(const nlohmann::json& value, bool ascii_only = false);

}  // namespace playnook::base
