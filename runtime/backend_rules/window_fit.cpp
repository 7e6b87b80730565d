#include "runtime/backend_rules/window_fit.h"

#include <algorithm>
#include <cmath>

namespace playnook::host {

Size fit_in_work_area(const Size& wanted, const Size& work_area, const FrameExtents& frame, double chrome_height,
                      const std::optional<Size>& minimum) {
  if (work_area.width <= 0 || work_area.height <= 0) return wanted;
  const double room_width = std::floor(work_area.width - frame.left - frame.right);
  const double room_height = std::floor(work_area.height - frame.top - frame.bottom - chrome_height);
  const Size least = minimum.value_or(Size{1, 1});
  return Size{std::max(std::min(wanted.width, room_width), std::max(least.width, 1.0)),
              std::max(std::min(wanted.height, room_height), std::max(least.height, 1.0))};
}

}  // namespace playnook::host
