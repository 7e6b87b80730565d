// The application id as the window system's name for the program.
#pragma once

#include <string>

namespace playnook::backend::gtk {

// GLib's program name (the Wayland app id, the X11 WM_CLASS instance) and GDK's program class
// (the WM_CLASS class) both become the application id, which is also the desktop entry's name,
// so docks group the windows under the entry and show its icon. Call after GTK has opened the
// display (it sets a class of its own then), before the first window. The process name
// (/proc/PID/comm) stays the program's.
void adopt_application_id(const std::string& application_id);

// The name and icon the sound server shows for the application's streams. The page processes,
// which play the sound, inherit them; a value the user's environment already sets is kept.
// Call before the first web view starts its page process.
void name_sound_streams(const std::string& application_name, const std::string& icon_name);

}  // namespace playnook::backend::gtk
