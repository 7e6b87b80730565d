#include "runtime/placement.h"

#include <cmath>

namespace playnook::host {

LogicalPosition centre_on_display(const DisplayBounds& display, double scale_factor, double logical_width,
                                  double logical_height) {
  const auto physical_width = static_cast<std::int64_t>(std::llround(logical_width * scale_factor));
  const auto physical_height = static_cast<std::int64_t>(std::llround(logical_height * scale_factor));
  // Integer division truncates toward zero, also when the window is larger than the display.
  const std::int64_t left = display.x + (display.width - physical_width) / 2;
  const std::int64_t top = display.y + (display.height - physical_height) / 2;
  return {static_cast<double>(left) / scale_factor, static_cast<double>(top) / scale_factor};
}

}  // namespace playnook::host
