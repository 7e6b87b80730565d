/*
 * Maps an address to a notice button's action by exact match, so a trailing slash or query gives
 * none.
 */
#include "runtime/recovery/notice_action.h"

namespace playnook::recovery {

std::optional<NoticeAction> notice_action_for(std::string_view address) {
  if (address == kTryAgainAddress) return NoticeAction::TryAgain;
  if (address == kReloadAddress) return NoticeAction::Reload;
  if (address == kBackToArcadeAddress) return NoticeAction::BackToArcade;
  return std::nullopt;
}

}  // namespace playnook::recovery
