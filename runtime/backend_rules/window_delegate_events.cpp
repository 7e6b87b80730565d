/*
 * Turns AppKit points into physical pixels from the top-left and passes them to
 * host::WindowEvents; each geometry report goes out as size, then position, then scale.
 */
#include "runtime/backend_rules/window_delegate_events.h"

namespace playnook::backend_rules {

backend::PhysicalPosition view_point_physical(const ViewPoint& at) {
  // In an unflipped view y grows upwards, so it is taken from the height: y 100 in a 600-point
  // view at scale 2 gives 500, then 1000 pixels. The casts drop fractions.
  const double top = at.flipped ? at.point.y : at.view_height - at.point.y;
  return {static_cast<int>(at.point.x * at.scale), static_cast<int>(top * at.scale)};
}

void WindowDelegateEvents::geometry_changed(const PointRect& page, const PointRect& frame, double primary_height,
                                            double scale) {
  const backend::PhysicalSize size = physical_size(page, scale);
  events_.resized_to(size);
  events_.moved_to(top_left_physical(frame, primary_height, scale));
  events_.scale_known(scale);
  events_.scale_changed(scale, size);
}

void WindowDelegateEvents::dragging_entered(const std::vector<std::string>& paths, const ViewPoint& at) {
  events_.drag_entered(paths, view_point_physical(at));
}

void WindowDelegateEvents::perform_drag_operation(const std::vector<std::string>& paths, const ViewPoint& at) {
  events_.dropped(paths, view_point_physical(at));
}

}  // namespace playnook::backend_rules
