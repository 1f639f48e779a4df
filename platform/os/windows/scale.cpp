#include "platform/scale.h"

namespace platform {

// Windows gives each window its monitor's dots per inch; nothing else is asked of it.
int desktopScale(const ScaleHints& hints) {
  return scaleForDpi(hints.dpi);
}

}  // namespace platform
