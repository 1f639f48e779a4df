#include <gtest/gtest.h>

#include "platform/scale.h"

namespace {

// The page gives its device's pixel ratio as 96 dots per inch times the ratio.
TEST(Scale, FromTheDevicesPixelRatio) {
  struct Case {
    double ratio;
    int scale;
  } cases[] = {{0, 1}, {1, 1}, {1.25, 1}, {1.5, 1}, {2, 2}, {2.625, 2}, {3, 3}, {100, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::desktopScale({.dpi = 96.0 * c.ratio}), c.scale) << c.ratio;
}

}  // namespace
