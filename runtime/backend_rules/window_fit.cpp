/*
 * Shrinks a wanted page size to the room the monitor leaves once frame and menu bar are taken off,
 * then lifts it to the minimum.
 */
#include "runtime/backend_rules/window_fit.h"

#include <algorithm>
#include <cmath>

namespace playnook::backend_rules {

backend::Size fit_in_work_area(const backend::Size& wanted, const backend::Size& work_area, const FrameExtents& frame,
                               double chrome_height, const std::optional<backend::Size>& minimum) {
  if (work_area.width <= 0 || work_area.height <= 0) return wanted;
  const double room_width = std::floor(work_area.width - frame.left - frame.right);
  const double room_height = std::floor(work_area.height - frame.top - frame.bottom - chrome_height);
  const backend::Size least = minimum.value_or(backend::Size{1, 1});
  // The minimum is applied last, so it wins over the room: 1200 wanted, 790 of room and a minimum
  // of 800 give 800.
  return backend::Size{std::max(std::min(wanted.width, room_width), std::max(least.width, 1.0)),
                       std::max(std::min(wanted.height, room_height), std::max(least.height, 1.0))};
}

}  // namespace playnook::backend_rules
