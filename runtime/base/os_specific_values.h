// The values that differ between macOS and Linux, chosen in one place.
#pragma once

#include <string_view>

namespace playnook::base::os_specific {

#if defined(__APPLE__)
inline constexpr std::string_view kOsName = "macos";
// Raw window level of an always-on-top window: above normal windows.
inline constexpr int kAlwaysOnTopLevel = 5;
#else
inline constexpr std::string_view kOsName = "linux";
// On X11 and Wayland an always-on-top window is the window manager's "above" state, not a level.
inline constexpr int kAlwaysOnTopLevel = 0;
#endif

}  // namespace playnook::base::os_specific
