// The values that differ between macOS and Linux, chosen in one place.
#pragma once

#include <string_view>

namespace playnook::base::os_specific {

#if defined(__APPLE__)
inline constexpr std::string_view kOsName = "macos";
// Raw window level of an always-on-top window: above normal windows.
inline constexpr int kAlwaysOnTopLevel = 5;
// Opening /dev/fd/N duplicates the descriptor (the same open file, flags shared): no way to a
// description of one's own.
inline constexpr std::string_view kOwnDescriptionPrefix = "";
#else
inline constexpr std::string_view kOsName = "linux";
// On X11 and Wayland an always-on-top window is the window manager's "above" state, not a level.
inline constexpr int kAlwaysOnTopLevel = 0;
// Opening /proc/self/fd/N of a pipe gives a new open file of the same pipe, whose flags (such as
// O_NONBLOCK) are its own.
inline constexpr std::string_view kOwnDescriptionPrefix = "/proc/self/fd/";
#endif

}  // namespace playnook::base::os_specific
