/*
 * Checks where windows are placed on a monitor. Monitors are given in physical pixels with a
 * scale, while the expected points are in logical pixels, after division by that scale. The tables
 * cover the mini bar's corner, centring and restoring a saved position, including monitors with
 * offset or negative origins.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

namespace tonvela {
namespace {

TEST(Geometry, MiniBarCorner) {
  // 1920 / 1.25 is 1536 logical pixels wide; less the bar's 280 and a margin of 16, that leaves x
  // = 1240.
  const Monitor scaled{0, 0, 1920, 1080, 1.25};
  const struct {
    Monitor monitor;
    const char* position;
    Point expected;
  } cases[] = {
      {scaled, "top-right", {1240, 16}},
      {scaled, "top-left", {16, 16}},
      {scaled, "Top-Left", {1240, 16}},  // only the exact text selects the left corner
      {scaled, "", {1240, 16}},
      {{1920, 0, 1920, 1080, 1.0}, "top-right", {3544, 16}},
      {{1920, 0, 1920, 1080, 1.0}, "top-left", {1936, 16}},
      {{-2560, -200, 2560, 1440, 2.0}, "top-left", {-1264, -84}},
      {{0, 0, 1920, 1080, 0.0}, "top-right", {1624, 16}},  // broken scale treated as 1
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.position);
    EXPECT_EQ(mini_bar_origin(tc.monitor, tc.position), tc.expected);
  }
}

TEST(Geometry, CentredWindow) {
  // The default window is 420 by 620: (1536 - 420) / 2 = 558 and (864 - 620) / 2 = 122.
  EXPECT_EQ(centred_origin({0, 0, 1920, 1080, 1.25}), (Point{558, 122}));
  EXPECT_EQ(centred_origin({1920, 0, 1920, 1080, 1.0}), (Point{1920 + 750, 230}));
  // A monitor smaller than the window: its top-left corner.
  EXPECT_EQ(centred_origin({100, 50, 400, 300, 1.0}), (Point{100, 50}));
  EXPECT_EQ(centred_origin({0, 0, 1000, 600, 2.0}, 280, 44), (Point{110, 128}));
}

// Half of 420 by 620 must stay visible, so x stops at 1280 - 210 = 1070 and y at 800 - 310 = 490.
// On the smallest monitor that y limit, 40, lies above its top edge, and the top, 50, wins.
TEST(Geometry, RestoredWindowKeepsAtLeastHalfOnItsMonitor) {
  const Monitor screen{0, 0, 1280, 800, 1.0};
  const struct {
    const char* name;
    Monitor monitor;
    double x, y;
    Point expected;
  } cases[] = {
      {"wholly on the monitor", screen, 500, 150, {500, 150}},
      {"partly beyond the bottom edge, more than half on it", screen, 500, 300, {500, 300}},
      {"the mini bar's corner: partly beyond the right edge", screen, 984, 16, {984, 16}},
      {"near the far corner: moved in until half shows", screen, 1270, 790, {1070, 490}},
      {"a second monitor to the right", {1280, 0, 1920, 1080, 1.0}, 3150, 100, {2990, 100}},
      {"saved in physical pixels at scale 2", {0, 0, 2560, 1600, 2.0}, 2400, 1400, {1070, 490}},
      {"a monitor smaller than half the window", {100, 50, 400, 300, 1.0}, 300, 200, {290, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(restored_origin(c.monitor, c.x, c.y), c.expected);
  }
}

}  // namespace
}  // namespace tonvela
