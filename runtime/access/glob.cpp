#include "runtime/access/glob.h"

#include <cstddef>
#include <optional>

namespace playnook::access {
namespace {

struct Step {
  bool matched;
  std::size_t next;  // index of the pattern element after this one
};

// Matches the class starting at pattern[open] == '['; nullopt when the class is not closed.
std::optional<Step> match_class(std::string_view pattern, std::size_t open, char c) {
  std::size_t i = open + 1;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;  // a ']' right after the opening is a member, not the end
  for (; i < pattern.size(); first = false) {
    char low = pattern[i];
    if (low == ']' && !first) return Step{matched != negated, i + 1};
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 3;
    } else {
      i += 1;
    }
    if (low <= c && c <= high) matched = true;
  }
  return std::nullopt;
}

// One non-star element of the pattern against one character of the text.
Step match_one(std::string_view pattern, std::size_t p, char c) {
  switch (pattern[p]) {
    case '?': return {true, p + 1};
    case '[':
      if (auto step = match_class(pattern, p, c)) return *step;
      return {c == '[', p + 1};
    case '\\':
      if (p + 1 < pattern.size()) return {c == pattern[p + 1], p + 2};
      return {c == '\\', p + 1};
    default: return {c == pattern[p], p + 1};
  }
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0;
  std::size_t t = 0;
  // Only the latest star needs a retry point: an earlier star can absorb whatever a later one
  // would, so backtracking to it never finds a match the latest one misses.
  std::size_t star_p = kNone;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (p < pattern.size()) {
      Step step = match_one(pattern, p, text[t]);
      if (step.matched) {
        p = step.next;
        ++t;
        continue;
      }
    }
    if (star_p == kNone) return false;
    p = star_p;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace playnook::access
