/*
 * Pure arithmetic for opening a window: one function holds the requested size to its limits, the
 * other turns a logical size into the corner that centres it.
 */
#include "runtime/backend_rules/placement.h"

#include <algorithm>
#include <cmath>

namespace playnook::backend_rules {

LogicalPosition centre_on_display(const DisplayBounds& display, double scale_factor, double logical_width,
                                  double logical_height) {
  // The size is rounded to whole pixels before the free space is halved. At scale 1.5, 800 by 600
  // becomes 1200 by 900, so on a 1920 by 1080 display at 0, 0 the corner is 360, 90 in pixels and
  // 240, 60 in logical points. The scale factor must not be zero, since the corner is divided by
  // it.
  const auto physical_width = static_cast<std::int64_t>(std::llround(logical_width * scale_factor));
  const auto physical_height = static_cast<std::int64_t>(std::llround(logical_height * scale_factor));
  // Integer division truncates toward zero, also when the window is larger than the display.
  const std::int64_t left = display.x + (display.width - physical_width) / 2;
  const std::int64_t top = display.y + (display.height - physical_height) / 2;
  return {static_cast<double>(left) / scale_factor, static_cast<double>(top) / scale_factor};
}

backend::Size clamped_inner_size(const backend::WindowSettings& settings) {
  backend::Size size = settings.inner_size;
  if (settings.min_inner_size) {
    size.width = std::max(size.width, settings.min_inner_size->width);
    size.height = std::max(size.height, settings.min_inner_size->height);
  }
  if (settings.max_inner_size) {
    size.width = std::min(size.width, settings.max_inner_size->width);
    size.height = std::min(size.height, settings.max_inner_size->height);
  }
  return size;
}

}  // namespace playnook::backend_rules
