// Screen arithmetic for a window system whose coordinates are points with the origin at the
// bottom-left corner of the primary screen (the one with the menu bar), y growing upwards, as
// AppKit's are. Pages get physical pixels with the origin at the top-left, y growing downwards.
#pragma once

#include <string>

#include "runtime/backend/backend.h"

namespace playnook::backend_rules {

struct PointRect {  // origin at the bottom-left corner of the rectangle
  double x = 0, y = 0, width = 0, height = 0;
};

struct PointPosition {
  double x = 0, y = 0;
};

// The bottom-left origin of a window frame of the given size centred on `screen` (its full frame,
// not the area left by the menu bar and Dock), with the free space halved in physical pixels
// rounding toward zero as on the other platforms.
PointPosition centred_frame_origin(const PointRect& screen, double scale, double frame_width, double frame_height);

// The top-left corner of `rect` in top-left physical pixels; `primary_height` is the primary
// screen's height in points.
backend::PhysicalPosition top_left_physical(const PointRect& rect, double primary_height, double scale);
backend::PhysicalSize physical_size(const PointRect& rect, double scale);
// A point (such as the mouse location) in top-left physical pixels.
backend::PhysicalPosition point_physical(const PointPosition& point, double primary_height, double scale);

struct ScreenGeometry {
  std::string name;
  PointRect frame;
  PointRect visible_frame;  // without the menu bar and the Dock
  double scale = 1;
};

backend::MonitorInfo monitor_info(const ScreenGeometry& screen, double primary_height, bool primary);

}  // namespace playnook::backend_rules
