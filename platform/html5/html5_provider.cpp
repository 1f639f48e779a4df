#include "platform/html5/html5_provider.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/compose.h"
#include "platform/form.h"
#include "platform/html5/web_pads.h"
#include "platform/html5/web_sound.h"
#include "platform/keys.h"
#include "platform/runtime.h"
#include "platform/say.h"
#include "platform/scale.h"

// clang-format off
// Copies a place of the kept image to the canvas, every pixel opaque. One image the canvas's size
// is kept and only the place is copied into it and put: a new image a frame would leave the
// browser's collector megabytes a second, and its pauses would make the ticks late.
EM_JS(void, morofin_canvas_put, (const uint32_t* pixels, int stride, int x, int y, int w, int h), {
  var canvas = document.getElementById("morofin");
  if (!canvas) return;
  var context = canvas.getContext("2d", {alpha: false});
  var kept = Module.morofinImage;
  if (!kept || kept.width !== canvas.width || kept.height !== canvas.height) {
    kept = Module.morofinImage = context.createImageData(canvas.width, canvas.height);
    Module.morofinImageWords = new Uint32Array(kept.data.buffer);
  }
  var out = Module.morofinImageWords;
  var from = (pixels >> 2) + y * stride + x;
  for (var row = 0; row < h; ++row) {
    var src = from + row * stride;
    var dst = (y + row) * kept.width + x;
    for (var i = 0; i < w; ++i) out[dst + i] = HEAPU32[src + i] | 0xFF000000;
  }
  context.putImageData(kept, 0, 0, x, y, w, h);
});

// The canvas's pixels and the place they take on the page (CSS pixels); design pixels stay blocks,
// unless the canvas is shown smaller than its pixels, where blocks would drop rows and columns.
EM_JS(void, morofin_canvas_size, (int w, int h, double cssW, double cssH, int smooth), {
  var canvas = document.getElementById("morofin");
  if (!canvas) return;
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  canvas.style.width = cssW + "px";
  canvas.style.height = cssH + "px";
  canvas.style.imageRendering = smooth ? "auto" : "";
  canvas.getContext("2d", {alpha: false}).imageSmoothingEnabled = false;
});

// The room the canvas has (CSS pixels): the page's, or that of the stage a page lays out for it
// (the touch controls beside it).
EM_JS(double, morofin_page_width, (), {
  var stage = document.getElementById("morofin-stage");
  return stage ? stage.clientWidth : document.documentElement.clientWidth || innerWidth;
});
EM_JS(double, morofin_page_height, (), {
  var stage = document.getElementById("morofin-stage");
  return stage ? stage.clientHeight : document.documentElement.clientHeight || innerHeight;
});

// Where the canvas's left and top edges are in the page's viewport, and how many canvas pixels
// one CSS pixel is.
EM_JS(void, morofin_canvas_place, (double* left, double* top, double* ratio), {
  var canvas = document.getElementById("morofin");
  var r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 1};
  HEAPF64[left >> 3] = r.left;
  HEAPF64[top >> 3] = r.top;
  HEAPF64[ratio >> 3] = canvas && r.width > 0 ? canvas.width / r.width : 1;
});

EM_JS(void, morofin_page_error, (const char* text), {
  if (Module.showError) Module.showError(UTF8ToString(text));
});

// Where a bench or a test asks for it (an array Module.morofinPasses), each pass that fired timers
// is noted: the real time, the game's time it fired them for, and the times it fired.
EM_JS(void, morofin_note_pass, (double realMs, double gameMs, int fired), {
  if (Module.morofinPasses) Module.morofinPasses.push([realMs, gameMs, fired]);
});

EM_JS(void, morofin_page_ended, (), {
  if (Module.showEnded) Module.showEnded();
});
// clang-format on

namespace platform::html5 {
namespace {

// A pass that comes this much later than asked for means that the page stood still (a debugger,
// a sleeping machine, a throttled tab the page was not told about): the game stood still too.
constexpr int64_t kStallUs = 250000;
// A pass late by less than that (a browser's collector, a busy page: up to a tenth of a second is
// common) fires the ticks it missed, each at its own deadline, so that a game keeps its length;
// only the last state is drawn. So at most this many ticks at once, and never a spiral: a longer
// delay is a stop.
constexpr int64_t kTickUs = 10000;
constexpr int kMaxCatchUp = static_cast<int>(kStallUs / kTickUs);
// The largest scale the page draws at; the game's text images are made up to it.
constexpr int kLargestScale = 4;

Html5Provider* g_provider = nullptr;

int vkOfCode(const char* code) {
  struct Named {
    const char* code;
    int vk;
  };
  static constexpr Named kKeys[] = {
      {"ArrowLeft", VK_LEFT}, {"ArrowUp", VK_UP},    {"ArrowRight", VK_RIGHT},
      {"ArrowDown", VK_DOWN}, {"Space", VK_SPACE},   {"Tab", VK_TAB},
      {"Enter", VK_RETURN},   {"NumpadEnter", VK_RETURN},
  };
  for (const Named& k : kKeys)
    if (std::strcmp(code, k.code) == 0) return k.vk;
  return -1;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const int vk = vkOfCode(e->code);
  // Other keys, and the game's keys with a modifier the browser means for itself, go their way.
  // Once the game has ended the keys are the page's again (its start-again button).
  if (vk < 0 || e->ctrlKey || e->altKey || e->metaKey || !g_provider || !g_provider->playing())
    return EM_FALSE;
  g_provider->keyChanged(vk, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, e->shiftKey);
  // Handled: the page neither scrolls nor moves its focus.
  return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!g_provider || e->button != 0) return EM_FALSE;
  const int kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? 0 : type == EMSCRIPTEN_EVENT_MOUSEUP ? 2 : 1;
  g_provider->mouse(kind, static_cast<double>(e->clientX), static_cast<double>(e->clientY));
  return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
  if (g_provider) g_provider->letGoOfEverything();
  return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (g_provider) g_provider->hold(Html5Provider::kHidden, e->hidden != 0);
  return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  if (g_provider) g_provider->pageResized();
  return EM_FALSE;
}

void onTimeout(void*) {
  if (g_provider) g_provider->pass();
}

EM_BOOL onFrame(double, void*) {
  if (g_provider) g_provider->frame();
  return EM_FALSE;
}

}  // namespace

Html5Provider::Html5Provider() : media_(pageSound()) {
  g_provider = this;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, onKey);
  emscripten_set_keyup_callback(window, nullptr, true, onKey);
  emscripten_set_mousedown_callback("#morofin", nullptr, false, onMouse);
  emscripten_set_mousemove_callback(window, nullptr, false, onMouse);
  emscripten_set_mouseup_callback(window, nullptr, false, onMouse);
  emscripten_set_blur_callback(window, nullptr, false, onBlur);
  emscripten_set_blur_callback("#morofin", nullptr, false, onBlur);
  emscripten_set_visibilitychange_callback(nullptr, false, onVisibility);
  emscripten_set_resize_callback(window, nullptr, false, onResize);
  readPads(this);
}

Html5Provider::~Html5Provider() {
  readPads(nullptr);
  if (g_provider == this) g_provider = nullptr;
}

int64_t Html5Provider::realUs() const {
  return static_cast<int64_t>(std::llround(emscripten_get_now() * 1000.0));
}

int64_t Html5Provider::nowUs() {
  const int64_t real = realUs();
  return real - heldUs_ - (heldSince_ ? real - *heldSince_ : 0);
}

void Html5Provider::openWindow(Form& form) {
  windows_.open(form);
  askForFrame();
}

void Html5Provider::closeWindow(Form& form) {
  windows_.close(form, interaction_.get());
  if (shown_ != &form) return;
  shown_ = nullptr;
  // Another screen still loaded takes the canvas.
  for (auto& [f, w] : windows_.all())
    if (!w->pendingShow) {
      show(*w);
      break;
    }
}

int Html5Provider::scaleForPage() const {
  const double ratio = emscripten_get_device_pixel_ratio();
  const int wanted = std::max(kLargestScale, desktopScale({.dpi = 96.0 * ratio}));
  return std::min(kLargestScale,
                  fittingScale(wanted, 756, 323,
                               static_cast<int>(morofin_page_width() * ratio),
                               static_cast<int>(morofin_page_height() * ratio)));
}

void Html5Provider::show(Window& w) {
  shown_ = w.form;
  emscripten_set_window_title(w.form->design().caption.c_str());
  placeCanvas(w);
  morofin_canvas_put(w.image.pixels.data(), w.image.width, 0, 0, w.image.width, w.image.height);
}

void Html5Provider::placeCanvas(const Window& w) {
  const double ratio = emscripten_get_device_pixel_ratio();
  const double cssW = w.image.width / ratio, cssH = w.image.height / ratio;
  // Too large for the room even at scale 1 (a small screen): shown smaller rather than cut off.
  double shrink = 1.0;
  const double roomW = morofin_page_width(), roomH = morofin_page_height();
  if (roomW > 0 && roomH > 0 && cssW > 0 && cssH > 0)
    shrink = std::min({1.0, roomW / cssW, roomH / cssH});
  morofin_canvas_size(w.image.width, w.image.height, cssW * shrink, cssH * shrink, shrink < 1.0);
}

void Html5Provider::present(Window& w, bool whole) {
  if (!w.form->loaded()) return;
  const int cw = w.form->clientWidthPx() * w.scale, ch = w.form->clientHeightPx() * w.scale;
  if (w.image.width != cw || w.image.height != ch) {
    w.image = NativeImage(cw, ch, kCanvasFormat);
    w.form->invalidate();
    whole = true;
  }
  const std::vector<Rect> rects = composeChanges(*w.form, Canvas::over(w.image, w.scale));
  w.needsPresent = false;
  if (shown_ != w.form) return;
  if (whole) {
    morofin_canvas_put(w.image.pixels.data(), cw, 0, 0, cw, ch);
    return;
  }
  for (Rect r : rects) {
    r = intersect(r, {0, 0, cw, ch});
    if (!r.empty()) morofin_canvas_put(w.image.pixels.data(), cw, r.x, r.y, r.w, r.h);
  }
}

void Html5Provider::runLoop(Runtime& rt) {
  rt_ = &rt;
  interaction_ = std::make_unique<Interaction>(rt);
  // The keys reach the page as events while it has the focus; when it loses it they are let go.
  rt.setKeysArriveAsEvents(true);
  emscripten_set_timeout(onTimeout, 0, nullptr);
}

void Html5Provider::pass() {
  timeout_ = 0;
  if (!rt_ || finished_ || heldSince_) return;
  Runtime& rt = *rt_;
  const int64_t real = realUs();
  if (expectedRealUs_ && real - *expectedRealUs_ > kStallUs) heldUs_ += real - *expectedRealUs_;
  expectedRealUs_.reset();
  rt.collect();
  const int64_t now = nowUs();
  // Each due timer fires on its own deadline, as it would have had the pass come in time. A
  // deadline further behind than the catch-up (a timer that waited long, or a pass very late)
  // fires once at now and goes on from there, and so does whatever is left after a few ticks.
  for (int caughtUp = 0; !rt.ended(); ++caughtUp) {
    const std::optional<int64_t> due = rt.nextDeadline();
    if (!due || *due > now) break;
    const bool behind = caughtUp >= kMaxCatchUp || now - *due > kMaxCatchUp * kTickUs;
    const int64_t at = behind ? now : *due;
    rt.fireDueTimers(at);
    morofin_note_pass(static_cast<double>(real) / 1000.0, static_cast<double>(at) / 1000.0, caughtUp);
    rt.collect();
    if (behind) break;
  }
  if (rt.ended()) return finish();
  askForFrame();
  schedule();
}

void Html5Provider::schedule() {
  if (!rt_ || finished_ || heldSince_) return;
  if (timeout_) emscripten_clear_timeout(timeout_);
  timeout_ = 0;
  expectedRealUs_.reset();
  const std::optional<int64_t> due = rt_->nextDeadline();
  if (!due) return;  // nothing to do until the player does something
  const double waitMs = std::max<double>(0.0, static_cast<double>(*due - nowUs()) / 1000.0);
  expectedRealUs_ = realUs() + static_cast<int64_t>(waitMs * 1000.0);
  timeout_ = emscripten_set_timeout(onTimeout, waitMs, nullptr);
}

void Html5Provider::askForFrame() {
  if (frameAsked_ || finished_) return;
  bool anything = false;
  for (auto& [form, w] : windows_.all())
    anything = anything || w->pendingShow || w->needsPresent || form->dirty();
  if (!anything) return;
  frameAsked_ = true;
  emscripten_request_animation_frame(onFrame, nullptr);
}

void Html5Provider::frame() {
  frameAsked_ = false;
  if (!rt_ || finished_) return;
  const int n = scaleForPage();
  windows_.presentChanges(
      *rt_, [n](Window& w) { w.scale = n; }, [this](Window& w, bool whole) { present(w, whole); },
      [this](Window& w) { show(w); });
  rt_->collect();
  if (rt_->ended()) return finish();
  // A screen shown now may have started its timers: the next pass is asked for from them.
  schedule();
}

void Html5Provider::keyChanged(int vk, bool down, bool repeat, bool shift) {
  if (!rt_ || finished_) return;
  // The browser's key repeat is not a press; Tab's repeat moves the focus on, as on a desktop.
  if (!repeat) rt_->keys().setHeld(vk, down);
  if (shown_) {
    if (down && (!repeat || vk == VK_TAB))
      interaction_->keyDown(*shown_, vk, shift);
    else if (!down)
      interaction_->keyUp(*shown_, vk);
  }
  rt_->collect();
  if (rt_->ended()) return finish();
  askForFrame();
  schedule();
}

void Html5Provider::mouse(int kind, double clientX, double clientY) {
  if (!rt_ || finished_ || !shown_) return;
  Window* w = windows_.find(*shown_);
  if (!w) return;
  double left = 0, top = 0, ratio = 1;
  morofin_canvas_place(&left, &top, &ratio);
  const int x = static_cast<int>(std::floor((clientX - left) * ratio / w->scale));
  const int y = static_cast<int>(std::floor((clientY - top) * ratio / w->scale));
  if (kind == 0)
    interaction_->mouseDown(*shown_, x, y);
  else if (kind == 1)
    interaction_->mouseMove(*shown_, x, y);
  else
    interaction_->mouseUp(*shown_, x, y);
  rt_->collect();
  if (rt_->ended()) return finish();
  askForFrame();
  schedule();
}

void Html5Provider::letGoOfEverything() {
  if (!rt_ || finished_) return;
  rt_->keys().releaseAll();
  // What a pad still holds is held again from its next reading.
  resendPads();
  if (shown_) interaction_->cancel(*shown_);
  askForFrame();
  schedule();
}

void Html5Provider::padChanged(int id, const PadReading& r) {
  if (!rt_ || finished_) return;
  pads_.update(id, r, rt_->keys(), interaction_.get(), shown_);
  rt_->collect();
  if (rt_->ended()) return finish();
  askForFrame();
  schedule();
}

void Html5Provider::padGone(int id) {
  if (!rt_ || finished_) return;
  pads_.remove(id, rt_->keys(), interaction_.get(), shown_);
  rt_->collect();
  if (rt_->ended()) return finish();
  askForFrame();
  schedule();
}

void Html5Provider::hold(int reason, bool on) {
  const int before = holdReasons_;
  holdReasons_ = on ? holdReasons_ | reason : holdReasons_ & ~reason;
  if ((before != 0) == (holdReasons_ != 0)) return;
  if (holdReasons_) {
    heldSince_ = realUs();
    letGoOfEverything();
    if (timeout_) emscripten_clear_timeout(timeout_);
    timeout_ = 0;
    expectedRealUs_.reset();
    return;
  }
  heldUs_ += realUs() - *heldSince_;
  heldSince_.reset();
  schedule();
  askForFrame();
}

void Html5Provider::pageResized() {
  if (!rt_ || finished_) return;
  const int n = scaleForPage();
  for (auto& [form, w] : windows_.all()) {
    if (w->pendingShow) continue;
    if (w->scale == n) {
      // The same pixels in a room of another size: perhaps shown smaller, or no longer.
      if (shown_ == form) placeCanvas(*w);
      continue;
    }
    w->scale = n;
    w->needsPresent = true;
    if (shown_ == form) {
      present(*w, true);
      show(*w);
    }
  }
}

void Html5Provider::finish() {
  if (finished_) return;
  finished_ = true;
  if (timeout_) emscripten_clear_timeout(timeout_);
  timeout_ = 0;
  interaction_.reset();
  morofin_page_ended();
}

void Html5Provider::reportError(const RuntimeError& e) {
  sayProblem("run-time error %d: %s", e.number(), e.what());
  const std::string text = "Run-time error '" + std::to_string(e.number()) + "':\n\n" + e.what();
  morofin_page_error(text.c_str());
}

}  // namespace platform::html5

// The page's own events that the HTML5 interface does not offer: a page the browser freezes (to
// save power) and thaws holds the game still as a hidden one does.
extern "C" EMSCRIPTEN_KEEPALIVE void morofin_page_frozen(int frozen) {
  if (platform::html5::g_provider) platform::html5::g_provider->hold(platform::html5::Html5Provider::kFrozen, frozen != 0);
}

// The page's on-screen keys (touch.js): the game's five, held and let go as the keyboard's are.
extern "C" EMSCRIPTEN_KEEPALIVE void morofin_touch_key(int vk, int down) {
  using namespace platform;
  const bool gameKey =
      vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_SPACE;
  if (gameKey && html5::g_provider && html5::g_provider->playing())
    html5::g_provider->keyChanged(vk, down != 0, false, false);
}
