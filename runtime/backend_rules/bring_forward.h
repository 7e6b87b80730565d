// Which window a later launch of the application brings forward.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace playnook::backend_rules {

struct WindowPresence {
  std::string_view label;
  bool visible = false;  // shown (a minimised window still counts)
};

// `windows` in the order they were created. The window shown last is the one the user is meant
// to be looking at: the splash while the main window loads hidden, the main window once revealed.
// Nothing when no window is shown.
std::optional<std::string_view> window_to_bring_forward(std::span<const WindowPresence> windows);

}  // namespace playnook::backend_rules
