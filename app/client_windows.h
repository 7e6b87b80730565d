// The two windows of the application, as settings for the host's window builder.
#pragma once

#include <string>
#include <string_view>

#include "runtime/backend/window_settings.h"

namespace playnook {

inline constexpr backend::Color kBackground{13, 0, 21, 255};  // #0d0015, the splash page's colour too

// The shell plug-in's open-external command: where the main window's mail and phone links go.
inline constexpr std::string_view kOpenCommand = "plugin:shell|open";

// Frameless, always on top, centred 420 x 420 window on the embedded splash page.
backend::WindowSettings splash_window_settings();

// The hidden 1280 x 800 window on the site, with the page bridge and the page-load handler.
backend::WindowSettings main_window_settings(std::string url, std::string_view page_bridge,
                                             backend::PageLoadHandler on_page_load);

}  // namespace playnook
