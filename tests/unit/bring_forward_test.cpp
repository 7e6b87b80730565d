/*
 * Picks the window to raise from a list of labels and presence flags: the last present entry wins,
 * and there is no result when none is present.
 */
#include "runtime/backend_rules/bring_forward.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace playnook::backend_rules {
namespace {

TEST(BringForward, ThePresentWindowCreatedLastWins) {
  struct Case {
    const char* name;
    std::vector<WindowPresence> windows;
    std::optional<std::string_view> expected;
  };
  // List order stands for creation order. During the hand-off both are present, so "main" wins by
  // coming after "splash".
  const std::vector<Case> cases = {
      {"splash while the main window loads hidden", {{"splash", true}, {"main", false}}, "splash"},
      {"main window after the reveal", {{"main", true}}, "main"},
      {"both during the hand-off", {{"splash", true}, {"main", true}}, "main"},
      {"nothing shown", {{"splash", false}, {"main", false}}, std::nullopt},
      {"no windows yet", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(window_to_bring_forward(c.windows), c.expected) << c.name;
}

}  // namespace
}  // namespace playnook::backend_rules
