/*
 * Converts bottom-left point coordinates to top-left physical pixels by flipping y against the
 * primary screen's height and then scaling. monitor_info builds a whole report from those
 * conversions, while centred_frame_origin borrows the placement arithmetic and answers in points
 * with y still growing upwards.
 */
#include "runtime/backend_rules/screen_geometry.h"

#include <cmath>
#include <cstdint>

#include "runtime/backend_rules/placement.h"

namespace playnook::backend_rules {

namespace {
int whole(double value) { return static_cast<int>(std::lround(value)); }
std::int64_t whole64(double value) { return static_cast<std::int64_t>(std::llround(value)); }
}  // namespace

PointPosition centred_frame_origin(const PointRect& screen, double scale, double frame_width, double frame_height) {
  // centre_on_display divides by the scale, so zero or a negative value falls back to 1.
  if (scale <= 0) scale = 1;
  // Centring is symmetric: measured from the bottom edge it is the same arithmetic as from the top.
  const DisplayBounds physical{whole64(screen.x * scale), whole64(screen.y * scale), whole64(screen.width * scale),
                               whole64(screen.height * scale)};
  const LogicalPosition corner = centre_on_display(physical, scale, frame_width, frame_height);
  return {corner.x, corner.y};
}

backend::PhysicalPosition top_left_physical(const PointRect& rect, double primary_height, double scale) {
  // The top edge is y + height: with a primary height of 900, y 100, height 300 and scale 2, the
  // result is (900 - 400) * 2 = 1000. A rectangle whose top lies above the primary screen gets a
  // negative y.
  return {whole(rect.x * scale), whole((primary_height - (rect.y + rect.height)) * scale)};
}

backend::PhysicalSize physical_size(const PointRect& rect, double scale) {
  return {whole(rect.width * scale), whole(rect.height * scale)};
}

backend::PhysicalPosition point_physical(const PointPosition& point, double primary_height, double scale) {
  return {whole(point.x * scale), whole((primary_height - point.y) * scale)};
}

backend::MonitorInfo monitor_info(const ScreenGeometry& screen, double primary_height, bool primary) {
  backend::MonitorInfo info;
  info.name = screen.name;
  info.position = top_left_physical(screen.frame, primary_height, screen.scale);
  info.size = physical_size(screen.frame, screen.scale);
  info.work_area_position = top_left_physical(screen.visible_frame, primary_height, screen.scale);
  info.work_area_size = physical_size(screen.visible_frame, screen.scale);
  info.scale_factor = screen.scale;
  info.primary = primary;
  return info;
}

}  // namespace playnook::backend_rules
