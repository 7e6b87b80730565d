/*
 * Keeps a bounded list of lent key presses, so that one coming back is recognised.
 */
#include "runtime/backend_rules/keys_lent_to_page.h"

#include <algorithm>

namespace playnook::backend_rules {

void KeysLentToPage::lend(const KeyPress& press) {
  if (lent_.size() == kRemembered) lent_.pop_front();
  lent_.push_back(press);
}

bool KeysLentToPage::take_back(const KeyPress& press) {
  const auto found = std::find(lent_.begin(), lent_.end(), press);
  if (found == lent_.end()) return false;
  // Removes a single entry, so a press lent twice can be taken back twice.
  lent_.erase(found);
  return true;
}

}  // namespace playnook::backend_rules
