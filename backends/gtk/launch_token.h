// What a desktop hands a program it launches, so that the program's window can end the launch
// feedback (the launcher's busy cursor) and take the focus under focus-stealing prevention.
// Plain data and text: no toolkit types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace playnook::backend::gtk {

struct LaunchToken {
  std::string startup_id;        // X11 startup notification (DESKTOP_STARTUP_ID)
  std::string activation_token;  // Wayland xdg-activation (XDG_ACTIVATION_TOKEN)

  bool empty() const { return startup_id.empty() && activation_token.empty(); }
};

// Longest token text taken, in bytes: real ones are well under 100.
inline constexpr std::size_t kMaxLaunchTokenBytes = 256;

// Whether a startup id or activation token can be used: valid UTF-8 (the window property, the
// session bus and the startup messages all carry UTF-8), no control character (C0, DEL, C1: the
// startup messages are text, and such a token comes from no desktop) and at most
// kMaxLaunchTokenBytes long. Empty is acceptable: there is simply none.
bool acceptable_launch_token(std::string_view text);

// The token with each part that is not acceptable dropped. The launch goes on without startup
// feedback for that part.
LaunchToken accepted_launch_token(LaunchToken token);

// This launch's token, read from the environment; parts that are not acceptable are dropped.
// XDG_ACTIVATION_TOKEN is removed so that programs started later (page processes, the opener) do
// not reuse it; an acceptable DESKTOP_STARTUP_ID is left for GDK, which removes it when it opens
// the display (a dropped one is removed here). GDK has read it already, as its library loaded,
// and logs a warning of its own for one that is not UTF-8: see adopt_launch_startup_id.
LaunchToken take_launch_token();

// The X server time of the user action that caused the launch: the digits after the last
// "_TIME" of a startup id. Nothing when there is none or it is not a 32-bit number.
std::optional<std::uint32_t> startup_id_time(std::string_view startup_id);

}  // namespace playnook::backend::gtk
