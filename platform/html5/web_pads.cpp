#include "platform/html5/web_pads.h"

#include <emscripten/emscripten.h>

#include "platform/html5/html5_provider.h"

// clang-format off
// The standard mapping's buttons 12 to 15 are the D-pad, 0 the bottom face button (A), 9 Start; axes
// 0 and 1 the left stick. A pad the browser cannot map is read by the same numbers, which most
// pads' raw layouts share for A and the stick.
EM_JS(void, morofin_pads_listen, (), {
  var pads = Module.morofinPads = {sent: {}, reading: false};
  function pressed(p, n) {
    var b = p.buttons[n];
    return b && (b.pressed || b.value > 0.5) ? 1 : 0;
  }
  function axis(v) {
    v = Math.round((+v || 0) * 32767);
    return Math.max(-32768, Math.min(32767, v));
  }
  function read() {
    pads.reading = false;
    var all = navigator.getGamepads ? navigator.getGamepads() : [];
    var seen = {};
    for (var i = 0; all && i < all.length; ++i) {
      var p = all[i];
      if (!p || p.connected === false) continue;
      seen[p.index] = true;
      var buttons = pressed(p, 12) | pressed(p, 13) << 1 | pressed(p, 14) << 2 |
                    pressed(p, 15) << 3 | pressed(p, 0) << 4 | pressed(p, 9) << 5;
      var x = axis(p.axes[0]), y = axis(p.axes[1]);
      var key = buttons + " " + x + " " + y;
      if (pads.sent[p.index] === key) continue;
      pads.sent[p.index] = key;
      _morofin_pad(p.index, buttons, x, y);
    }
    for (var id in pads.sent) {
      if (seen[id]) continue;
      delete pads.sent[id];
      _morofin_pad_gone(+id);
    }
    if (Object.keys(pads.sent).length) ask();
  }
  function ask() {
    if (pads.reading) return;
    pads.reading = true;
    requestAnimationFrame(read);
  }
  pads.ask = ask;
  pads.resend = function () {
    for (var id in pads.sent) pads.sent[id] = "";
    if (Object.keys(pads.sent).length) ask();
  };
  addEventListener("gamepadconnected", ask);
  addEventListener("gamepaddisconnected", ask);
  // Pads a browser shows before the page listens (Chromium: after a button is pressed).
  ask();
});

EM_JS(void, morofin_pads_resend, (), {
  if (Module.morofinPads) Module.morofinPads.resend();
});
// clang-format on

namespace platform::html5 {
namespace {

Html5Provider* g_to = nullptr;

}  // namespace

PadReading padReading(int buttons, int stickX, int stickY) {
  PadReading r;
  r.up = (buttons & kPadUp) != 0;
  r.down = (buttons & kPadDown) != 0;
  r.left = (buttons & kPadLeft) != 0;
  r.right = (buttons & kPadRight) != 0;
  r.south = (buttons & kPadSouth) != 0;
  r.start = (buttons & kPadStart) != 0;
  r.stickX = stickX;
  r.stickY = stickY;
  return r;
}

void readPads(Html5Provider* to) {
  static bool listening = false;
  g_to = to;
  if (to && !listening) morofin_pads_listen();
  listening = listening || to;
}

void resendPads() {
  morofin_pads_resend();
}

}  // namespace platform::html5

extern "C" EMSCRIPTEN_KEEPALIVE void morofin_pad(int id, int buttons, int stickX, int stickY) {
  using namespace platform::html5;
  if (g_to) g_to->padChanged(id, padReading(buttons, stickX, stickY));
}

extern "C" EMSCRIPTEN_KEEPALIVE void morofin_pad_gone(int id) {
  using namespace platform::html5;
  if (g_to) g_to->padGone(id);
}
