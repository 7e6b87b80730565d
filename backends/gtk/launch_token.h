// What a desktop hands a program it launches, so that the program's window can end the launch
// feedback (the launcher's busy cursor) and take the focus under focus-stealing prevention.
// Plain data and text: no toolkit types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace playnook::host::gtk {

struct LaunchToken {
  std::string startup_id;        // X11 startup notification (DESKTOP_STARTUP_ID)
  std::string activation_token;  // Wayland xdg-activation (XDG_ACTIVATION_TOKEN)

  bool empty() const { return startup_id.empty() && activation_token.empty(); }
};

// This launch's token, read from the environment. XDG_ACTIVATION_TOKEN is removed so that
// programs started later (page processes, the opener) do not reuse it; DESKTOP_STARTUP_ID is left
// for GDK, which takes it and removes it when it opens the display.
LaunchToken take_launch_token();

// The X server time of the user action that caused the launch: the digits after the last
// "_TIME" of a startup id. Nothing when there is none or it is not a 32-bit number.
std::optional<std::uint32_t> startup_id_time(std::string_view startup_id);

}  // namespace playnook::host::gtk
