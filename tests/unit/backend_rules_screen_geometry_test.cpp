#include "runtime/backend_rules/screen_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "runtime/backend_rules/placement.h"

namespace playnook::backend {
namespace {

TEST(ScreenGeometry, CentredFrameOriginOnThePrimaryScreen) {
  struct Case {
    backend_rules::PointRect screen;
    double scale, width, height;
    backend_rules::PointPosition expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1440, 900}, 2, 700, 420, {370, 240}},
      {{0, 0, 1440, 900}, 1, 701, 421, {369, 239.0}},        // odd free space: halved toward zero
      {{0, 0, 1440, 900}, 2, 700.5, 420.5, {369.5, 239.5}},  // an odd pixel count at 2x: half a point off
      {{0, 0, 800, 600}, 1, 1000, 700, {-100, -50}},         // larger than the screen: overhangs evenly
      {{-1920, 200, 1920, 1080}, 1, 920, 80, {-1420, 700}},  // a screen away from the origin
  };
  for (const auto& c : cases) {
    const backend_rules::PointPosition origin =
        backend_rules::centred_frame_origin(c.screen, c.scale, c.width, c.height);
    EXPECT_DOUBLE_EQ(origin.x, c.expected.x) << c.width << "x" << c.height << " @" << c.scale;
    EXPECT_DOUBLE_EQ(origin.y, c.expected.y) << c.width << "x" << c.height << " @" << c.scale;
  }
}

TEST(ScreenGeometry, BottomLeftPointsBecomeTopLeftPixels) {
  // Primary 1440x900 at scale 2; a window 400x300 points whose bottom-left is 100 points up.
  const backend_rules::PointRect window{20, 100, 400, 300};
  const PhysicalPosition corner = backend_rules::top_left_physical(window, 900, 2);
  EXPECT_EQ(corner.x, 40);
  EXPECT_EQ(corner.y, (900 - 400) * 2);
  const PhysicalSize size = backend_rules::physical_size(window, 2);
  EXPECT_EQ(size.width, 800);
  EXPECT_EQ(size.height, 600);
  const PhysicalPosition mouse = backend_rules::point_physical({10, 900}, 900, 1);  // the top edge
  EXPECT_EQ(mouse.x, 10);
  EXPECT_EQ(mouse.y, 0);

  // A second screen above the primary one has negative top-left y.
  const MonitorInfo above =
      backend_rules::monitor_info({"Side", {0, 900, 1920, 1080}, {0, 900, 1920, 1055}, 1}, 900, false);
  EXPECT_EQ(above.position.y, -1080);
  EXPECT_EQ(above.size.height, 1080);
  EXPECT_EQ(above.work_area_position.y, -1055);  // the menu bar takes the top 25 points
  EXPECT_EQ(above.work_area_size.height, 1055);
  const MonitorInfo primary =
      backend_rules::monitor_info({"Built-in", {0, 0, 1440, 900}, {0, 70, 1440, 805}, 2}, 900, true);
  EXPECT_TRUE(primary.primary);
  EXPECT_EQ(primary.work_area_position.y, 50);  // 25-point menu bar at scale 2
  EXPECT_EQ(primary.work_area_size.height, 1610);
  EXPECT_EQ(primary.scale_factor, 2);
}

TEST(ScreenGeometry, InnerSizeIsClampedToItsLimits) {
  struct Case {
    Size asked;
    std::optional<Size> min, max;
    Size expected;
  };
  const std::vector<Case> cases = {
      {{800, 600}, std::nullopt, std::nullopt, {800, 600}},
      {{800, 600}, Size{900, 500}, std::nullopt, {900, 600}},
      {{800, 600}, std::nullopt, Size{700, 650}, {700, 600}},
      {{800, 600}, Size{1000, 1000}, Size{900, 900}, {900, 900}},  // contradicting limits: the maximum wins
  };
  for (const auto& c : cases) {
    WindowSettings settings;
    settings.inner_size = c.asked;
    settings.min_inner_size = c.min;
    settings.max_inner_size = c.max;
    const Size size = backend_rules::clamped_inner_size(settings);
    EXPECT_EQ(size.width, c.expected.width);
    EXPECT_EQ(size.height, c.expected.height);
  }
}

}  // namespace
}  // namespace playnook::backend
