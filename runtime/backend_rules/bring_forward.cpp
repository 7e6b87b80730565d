/*
 * Picks the most recently created window that is shown, by searching the list from its end.
 */
#include "runtime/backend_rules/bring_forward.h"

#include <cstddef>

namespace playnook::backend_rules {

std::optional<std::string_view> window_to_bring_forward(std::span<const WindowPresence> windows) {
  // The test precedes the decrement, so an empty list never indexes anything.
  for (std::size_t i = windows.size(); i-- > 0;)
    if (windows[i].visible) return windows[i].label;
  return std::nullopt;
}

}  // namespace playnook::backend_rules
