// The notice page has no host interface: its buttons navigate to these addresses, which the
// backend stops in the notice's own view and hands on. Pages elsewhere that go there reach
// nothing but the asset store.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/recovery/recovery_policy.h"

namespace playnook::recovery {

inline constexpr std::string_view kTryAgainAddress = "kestrel://localhost/notice-action/try-again";
inline constexpr std::string_view kReloadAddress = "kestrel://localhost/notice-action/reload";
inline constexpr std::string_view kBackToArcadeAddress = "kestrel://localhost/notice-action/arcade";

// The action an address asks for; anything else is none.
std::optional<NoticeAction> notice_action_for(std::string_view address);

}  // namespace playnook::recovery
