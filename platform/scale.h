#pragma once

namespace platform {

// What a system tells about the scale its desktop wants; each system fills in what it has.
struct ScaleHints {
  const char* gdkScale = nullptr;    // Linux: $GDK_SCALE
  const char* xResources = nullptr;  // Linux: the X server's resource text, where Xft.dpi stands
  double dpi = 0;                    // Windows: the window's monitor's dots per inch
};

// The integer scale a desktop asks windows to be drawn at, 1 at least, read from the system's own
// settings (platform/os/<system>/scale.cpp). On Linux GDK_SCALE when it is set to a whole number,
// else Xft.dpi over 96 (192 dots per inch is 2); on Windows the monitor's dots per inch over 96.
int desktopScale(const ScaleHints& hints);

// The whole number of 96-dots-per-inch steps in dpi, from 1 to the largest scale we draw at.
int scaleForDpi(double dpi);

// The largest scale up to `wanted` at which a width x height client area fits into the screen's
// usable area; 1 at least.
int fittingScale(int wanted, int width, int height, int usableWidth, int usableHeight);

}  // namespace platform
