#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/interaction.h"
#include "platform/pads.h"
#include "platform/picture.h"
#include "platform/provider.h"
#include "platform/window_book.h"

namespace platform::html5 {

// The page's provider: one canvas (#morofin) showing the form that is open, driven by the
// browser's timers and frame callbacks instead of a loop, with the keys from the page's key events.
class Html5Provider : public Provider {
 public:
  Html5Provider();
  ~Html5Provider() override;

  // The game's clock: the browser's monotonic clock, standing still while the page is hidden or
  // frozen, so that the game goes on where it stood.
  int64_t nowUs() override;
  void openWindow(Form& form) override;
  void closeWindow(Form& form) override;
  void moveWindow(Form&) override {}
  MediaBackend& mediaBackend() override { return *media_; }
  PixelFormat pixelFormat() const override { return kCanvasFormat; }
  // Arranges the first pass and returns: the browser calls back from then on.
  void runLoop(Runtime& rt) override;
  void reportError(const RuntimeError& e) override;

  // From the page's events (html5_events.cpp).
  void keyChanged(int vk, bool down, bool repeat, bool shift);
  void mouse(int kind, double cssX, double cssY);
  void letGoOfEverything();
  // From the gamepads (web_pads.cpp): a pad's new reading, a pad pulled out.
  void padChanged(int id, const PadReading& r);
  void padGone(int id);
  // The game's clock stands while the page is hidden or frozen (either, or both).
  static constexpr int kHidden = 1, kFrozen = 2;
  void hold(int reason, bool on);
  void pageResized();
  // Whether the game runs and takes the keys.
  bool playing() const { return rt_ && !finished_; }
  // The program has ended: the page says so and offers to start again.
  void pageEnded() { finish(); }

  // One pass: the timers that are due, then what changed to the canvas; then the next wake-up.
  void pass();
  void frame();

  // The canvas's bytes are R, G, B and a fourth the page sets opaque.
  static constexpr PixelFormat kCanvasFormat{0, 8, 16};

 private:
  struct Window : KeptWindow {
    NativeImage image;
  };
  void present(Window& w, bool whole);
  void show(Window& w);
  void placeCanvas(const Window& w);
  void schedule();
  void askForFrame();
  void finish();
  int64_t realUs() const;
  int scaleForPage() const;

  WindowBook<Window> windows_;
  std::unique_ptr<MediaBackend> media_;
  std::unique_ptr<Interaction> interaction_;
  PadInput pads_;
  Runtime* rt_ = nullptr;
  Form* shown_ = nullptr;
  // Real time the game's clock has stood still, and since when it stands now.
  int64_t heldUs_ = 0;
  std::optional<int64_t> heldSince_;
  int holdReasons_ = 0;
  // When the pass asked for will come, in real time; a pass much later than that means the page
  // was stopped (a debugger, a sleeping machine) and the game's clock stood still meanwhile.
  std::optional<int64_t> expectedRealUs_;
  long timeout_ = 0;
  bool frameAsked_ = false;
  bool finished_ = false;
};

}  // namespace platform::html5
