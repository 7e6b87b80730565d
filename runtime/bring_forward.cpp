/*
 * Picks the label of the last visible window in the span, or nothing when none is.
 */
#include "runtime/bring_forward.h"

namespace playnook::host {

std::optional<std::string_view> window_to_bring_forward(std::span<const WindowPresence> windows) {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (it->visible) return it->label;
  return std::nullopt;
}

}  // namespace playnook::host
