/*
 * Parses JSON text under a size limit and a nesting limit, and writes values back as compact text.
 * Both checks run before the parser, the byte count first and then one scan for depth, so no value
 * is built from a refused text. Parser exceptions stop here and become error values.
 */
#include "runtime/base/json_text.h"

namespace playnook::base {
namespace {

// Returns the deepest nesting of arrays and objects, stopping early past `limit`.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  // Brackets inside strings do not nest: `["[["]` has depth 1.
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // One level too many settles the answer, so the rest is not scanned.
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // Unmatched closers such as `]]` must not wrap the unsigned depth around; reporting them
        // is left to the parser.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the page does not need that.
std::string_view without_exception_tag(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    if (const auto end = what.find("] "); end != std::string_view::npos) return what.substr(end + 2);
  }
  return what;
}

}  // namespace

Expected<nlohmann::json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
  if (text.size() > kMaxJsonTextBytes) {
    return Error{"invalid JSON payload: " + std::to_string(text.size()) + " bytes is more than the limit of " +
                 std::to_string(kMaxJsonTextBytes) + " bytes"};
  }
  if (nesting_depth(text, max_depth) > max_depth) {
    return Error{"invalid JSON payload: nested deeper than " + std::to_string(max_depth) + " levels"};
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Error{"invalid JSON payload: " + std::string(without_exception_tag(e.what()))};
  }
}

std::string dump_json(const nlohmann::json& value, bool ascii_only) {
  return value.dump(-1, ' ', ascii_only, nlohmann::json::error_handler_t::replace);
}

}  // namespace playnook::base
