/*
 * Checks how a wanted window size is shrunk to fit a monitor's work area. The frame's borders and
 * the menu bar are taken off the area first, and the wanted size is cut to what remains. A minimum
 * then raises the result, even past the edge of the screen. An empty work area leaves the wanted
 * size as it is.
 */
#include "runtime/backend_rules/window_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace playnook::backend {
namespace {

TEST(WindowFit, TheFirstSizeFitsTheWorkAreaWithFrameAndMenuBar) {
  const Size wanted{1280, 800};
  const std::optional<Size> minimum = Size{360, 600};
  const backend_rules::FrameExtents openbox{1, 1, 25,
                                            1};  // measured under openbox: a 25-pixel title bar, 1-pixel borders
  const backend_rules::FrameExtents none{};
  struct Case {
    std::string what;
    Size work_area;
    backend_rules::FrameExtents frame;
    double menu_bar;
    Size expected;
  };
  // For 1366x768 the height left is 768 - 25 - 1 - 26 = 716, while the width, 1366 - 2 = 1364,
  // still holds 1280.
  const Case cases[] = {
      {"large screen: unchanged", {1920, 1080}, openbox, 26, {1280, 800}},
      {"exactly enough room", {1282, 853}, openbox, 26, {1280, 800}},
      {"1366x768 laptop (or 2732x1536 at scale 2)", {1366, 768}, openbox, 26, {1280, 716}},
      {"panel at the top", {1366, 740}, openbox, 26, {1280, 688}},
      {"narrow screen", {1024, 768}, openbox, 26, {1022, 716}},
      {"no frame, no menu bar", {1366, 768}, none, 0, {1280, 768}},
      {"fractional work area rounds down", {1366.5, 768.7}, none, 0, {1280, 768}},
      {"tiny screen: the minimum, even if it overflows", {640, 480}, openbox, 26, {638, 600}},
      {"frame larger than the screen", {20, 20}, openbox, 26, {360, 600}},
      {"unknown monitor: unchanged", {0, 0}, openbox, 26, {1280, 800}},
  };
  for (const Case& c : cases) {
    const Size fitted = backend_rules::fit_in_work_area(wanted, c.work_area, c.frame, c.menu_bar, minimum);
    EXPECT_EQ(fitted.width, c.expected.width) << c.what;
    EXPECT_EQ(fitted.height, c.expected.height) << c.what;
  }
}

TEST(WindowFit, WithoutAMinimumTheWindowKeepsAtLeastOnePixel) {
  // The frame leaves 10 - 16 = -6 by 10 - 38 = -28, so both sides are raised to 1.
  const Size fitted =
      backend_rules::fit_in_work_area({1280, 800}, {10, 10}, backend_rules::FrameExtents{8, 8, 30, 8}, 0, std::nullopt);
  EXPECT_EQ(fitted.width, 1);
  EXPECT_EQ(fitted.height, 1);
}

}  // namespace
}  // namespace playnook::backend
