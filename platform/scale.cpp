/*
 * Turns dots per inch into an integer scale, and shrinks a scale until a window fits.
 */
#include "platform/scale.h"

namespace platform {

namespace {
constexpr int kMostScale = 8;
}

int scaleForDpi(double dpi) {
  // Written negated so that NaN, like anything under 96, gives 1.
  if (!(dpi >= 96)) return 1;
  const double n = dpi / 96.0;
  return n >= kMostScale ? kMostScale : static_cast<int>(n);
}

int fittingScale(int wanted, int width, int height, int usableWidth, int usableHeight) {
  int n = wanted;
  while (n > 1 && (width * n > usableWidth || height * n > usableHeight)) --n;
  return n < 1 ? 1 : n;
}

}  // namespace platform
