/*
 * Checks desktopScale against pairs of GDK_SCALE and X resource text. A whole positive GDK_SCALE
 * decides; any other value leaves it to Xft.dpi over 96, rounded down (144 gives 1, 288 gives 3),
 * and with no readable Xft.dpi the scale is 1.
 */
#include "platform/scale.h"

#include <gtest/gtest.h>

namespace {

TEST(Scale, FromTheDesktopsSettings) {
  struct Case {
    const char* gdk;
    const char* resources;
    int scale;
  } cases[] = {
      {nullptr, nullptr, 1},
      {nullptr, "Xft.dpi:\t96\n", 1},
      {nullptr, "Xft.dpi:\t144\n", 1},
      {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
      {nullptr, "Xft.dpi: 288", 3},
      {nullptr, "Xft.dpi:\tlots\n", 1},
      {nullptr, "*dpi:\t192\n", 1},
      {"2", nullptr, 2},
      {"2", "Xft.dpi:\t288\n", 2},  // GDK_SCALE says it for this desktop
      {"1", "Xft.dpi:\t192\n", 1},
      {"", "Xft.dpi:\t192\n", 2},
      {"1.5", "Xft.dpi:\t192\n", 2},  // not a whole number: the resources decide
      {"0", nullptr, 1},
      {"-2", nullptr, 1},
      {"99999999999", nullptr, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::desktopScale({c.gdk, c.resources}), c.scale)
        << (c.gdk ? c.gdk : "-") << " / " << (c.resources ? c.resources : "-");
}

}  // namespace
