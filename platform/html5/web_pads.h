#pragma once

#include "platform/pads.h"

namespace platform::html5 {

class Html5Provider;

// The page's gamepads, read through the Gamepad API once a frame while any is plugged in (browsers
// give pads no events but plugging in and out). Each change of a pad's reading, and each pad pulled
// out, goes to the provider; null stops reading.
void readPads(Html5Provider* to);
// The next frame hands every pad's reading over again, changed or not (after the keys were let go,
// so that what a pad still holds is held again).
void resendPads();

// A pad's reading from what the page packs of it: the buttons as bits (kPad* below), the left
// stick's axes from -32768 to 32767.
PadReading padReading(int buttons, int stickX, int stickY);
inline constexpr int kPadUp = 1, kPadDown = 2, kPadLeft = 4, kPadRight = 8, kPadSouth = 16,
                     kPadStart = 32;

}  // namespace platform::html5
