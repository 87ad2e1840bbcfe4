/*
 * Checks how the desktop's dots per inch become a text scale: the value over 96, held between 0.5
 * and 3.0, so 960 gives 3.0 and not 10; unusable values give 1.0.
 */
#include "core/text_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvela {
namespace {

TEST(TextScale, FollowsTheDesktopResolutionWithinItsRange) {
  const struct {
    double dpi;
    double scale;
  } cases[] = {
      {96, 1.0},
      {144, 1.5},  // text scaling 1.5
      {120, 1.25},
      {72, 0.75},
      {-1, 1.0},  // the toolkit's "not set"
      {0, 1.0},
      {std::numeric_limits<double>::quiet_NaN(), 1.0},
      {std::numeric_limits<double>::infinity(), 1.0},
      {960, 3.0},
      {10, 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(text_scale_for_dpi(c.dpi), c.scale) << c.dpi;
}

}  // namespace
}  // namespace tonvela
