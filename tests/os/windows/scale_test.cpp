/*
 * Checks that desktopScale turns dots per inch into a whole scale, rounding down, at least 1 and
 * at most 8.
 */
#include "platform/scale.h"

#include <gtest/gtest.h>

namespace {

TEST(Scale, FromTheMonitorsDotsPerInch) {
  struct Case {
    double dpi;
    int scale;
  } cases[] = {{0, 1}, {96, 1}, {120, 1}, {144, 1}, {192, 2}, {240, 2}, {288, 3}, {9600, 8}};
  for (const Case& c : cases) EXPECT_EQ(platform::desktopScale({.dpi = c.dpi}), c.scale) << c.dpi;
}

}  // namespace
