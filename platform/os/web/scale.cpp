#include "platform/scale.h"

namespace platform {

// A page knows its device's pixel ratio, given here as 96 dots per inch times that ratio.
int desktopScale(const ScaleHints& hints) {
  return scaleForDpi(hints.dpi);
}

}  // namespace platform
