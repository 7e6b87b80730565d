// The first size of a resizable window, fitted to the screen it opens on.
#pragma once

#include <optional>

#include "runtime/backend/window_settings.h"

namespace playnook::backend_rules {

// What the window manager draws around a window's content (title bar, borders), in the units of
// the work area.
struct FrameExtents {
  double left = 0, right = 0, top = 0, bottom = 0;
};

// The page area a window starts with: `wanted`, made smaller where the whole window (the page
// area, `chrome_height` above it for the menu bar, and `frame` around both) would not fit in
// `work_area` (the monitor without panels and docks). Whole units, rounded down. Never below
// `minimum`, the least the window may have; an empty work area (monitor unknown) changes nothing.
backend::Size fit_in_work_area(const backend::Size& wanted, const backend::Size& work_area, const FrameExtents& frame,
                               double chrome_height, const std::optional<backend::Size>& minimum);

}  // namespace playnook::backend_rules
