/*
 * Runs pattern and label pairs through glob_match and compares each answer with the expected one.
 * A match must cover the whole label and respect case, so "main" rejects both "main2" and "Main".
 */
#include <gtest/gtest.h>

#include <string_view>

#include "runtime/access/glob.h"

namespace playnook::access {
namespace {

struct GlobCase {
  std::string_view pattern;
  std::string_view label;
  bool matches;
};

TEST(AccessGlob, MatchesTheWholeLabel) {
  // Malformed patterns fall back to literal text: the unclosed "[ab" matches only itself, and a
  // trailing backslash matches a backslash. A "]" straight after "[" is a member of the set.
  const GlobCase cases[] = {
      {"main", "main", true},    {"main", "main2", false},  {"main", "xmain", false},
      {"main", "Main", false},   {"main", "", false},       {"", "", true},
      {"*", "", true},           {"*", "anything", true},   {"win-*", "win-", true},
      {"win-*", "win-12", true}, {"win-*", "wi", false},    {"*-pane", "a-b-pane", true},
      {"*a*b", "xaxxb", true},   {"*a*b", "xaxxbx", false}, {"a**b", "ab", true},
      {"?", "a", true},          {"?", "", false},          {"?", "ab", false},
      {"m?in", "main", true},    {"[ms]*", "splash", true}, {"[ms]*", "other", false},
      {"[a-c]x", "bx", true},    {"[a-c]x", "dx", false},   {"[!a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},  {"[]]", "]", true},        {"[a-]", "-", true},
      {"[ab", "[ab", true},      {"[ab", "a", false},       {"\\*", "*", true},
      {"\\*", "a", false},       {"a\\", "a\\", true},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

}  // namespace
}  // namespace playnook::access
