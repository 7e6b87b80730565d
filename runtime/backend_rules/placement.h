// Where a centred window goes on a display.
#pragma once

#include <cstdint>

#include "runtime/backend/window_settings.h"

namespace playnook::backend_rules {

struct DisplayBounds {  // full bounds of a display, in physical pixels
  std::int64_t x = 0, y = 0, width = 0, height = 0;
};

struct LogicalPosition {
  double x = 0, y = 0;
};

// Centres a window of the given logical inner size (already clamped to its limits) on the display:
// the size is taken to physical pixels with the scale factor, the free space halved rounding toward
// zero, and the corner taken back to logical points.
LogicalPosition centre_on_display(const DisplayBounds& display, double scale_factor, double logical_width,
                                  double logical_height);

// The inner size a window opens with: the asked size, raised to the minimum and then lowered to
// the maximum (so the maximum wins where the two contradict).
backend::Size clamped_inner_size(const backend::WindowSettings& settings);

}  // namespace playnook::backend_rules
