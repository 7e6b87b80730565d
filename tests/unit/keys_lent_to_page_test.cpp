/*
 * Checks the memory of key presses lent to the page: take_back needs a press with the same time,
 * key and modifiers, and removes it, so a returning press is recognised once.
 */
#include "runtime/backend_rules/keys_lent_to_page.h"

#include <gtest/gtest.h>

namespace playnook::backend_rules {
namespace {

TEST(KeysLentToPage, APressComesBackOnceAndOnlyIfLent) {
  KeysLentToPage keys;
  const KeyPress ctrl_w{1000, 25, 'w', 4};
  const KeyPress f11{1001, 95, 0xffc8, 0};
  EXPECT_FALSE(keys.take_back(ctrl_w)) << "a first delivery";
  keys.lend(ctrl_w);
  keys.lend(f11);
  EXPECT_FALSE(keys.take_back(KeyPress{1002, 25, 'w', 4})) << "the same key pressed again later";
  EXPECT_FALSE(keys.take_back(KeyPress{1000, 25, 'w', 0})) << "other modifiers";
  EXPECT_TRUE(keys.take_back(f11)) << "out of order";
  EXPECT_TRUE(keys.take_back(ctrl_w));
  EXPECT_FALSE(keys.take_back(ctrl_w)) << "a press comes back once";
}

TEST(KeysLentToPage, PressesThePageKeptAreForgottenOldestFirst) {
  KeysLentToPage keys;
  // Lends one press more than the memory holds, so press 0 gives way while press 1 and the newest
  // remain.
  for (std::uint32_t t = 0; t < KeysLentToPage::kRemembered + 1; ++t) keys.lend(KeyPress{t, 38, 'a', 0});
  EXPECT_FALSE(keys.take_back(KeyPress{0, 38, 'a', 0}));
  EXPECT_TRUE(keys.take_back(KeyPress{1, 38, 'a', 0}));
  EXPECT_TRUE(keys.take_back(KeyPress{KeysLentToPage::kRemembered, 38, 'a', 0}));
}

}  // namespace
}  // namespace playnook::backend_rules
