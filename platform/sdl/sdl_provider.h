#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/interaction.h"
#include "platform/pads.h"
#include "platform/picture.h"
#include "platform/provider.h"
#include "platform/sdl/sdl_gamepads.h"
#include "platform/window_book.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform::sdl {

class GlobalKeys;
struct SdlWindow;
class XConnection;
class XPresenter;

// The desktop provider: an SDL2 window per loaded form, a message loop on the real clock, the
// keyboard as a whole (the X server's keymap where there is one) and the computer's sound.
class SdlProvider : public WindowedProvider<SdlWindow> {
 public:
  SdlProvider();
  ~SdlProvider() override;

  int64_t nowUs() override;
  void openWindow(Form& form) override;
  void closeWindow(Form& form) override;
  void moveWindow(Form& form) override;
  std::optional<std::pair<int, int>> windowPlacePx(const Form& form) override;
  PixelFormat pixelFormat() const override { return pixelFormat_; }
  void runLoop(Runtime& rt) override;
  void reportError(const RuntimeError& e) override;

  // Shows new windows and presents what changed in every window; the loop does this after the
  // timers of each pass (a benchmark calls it to time a tick all the way to the screen).
  void presentChanges();

 private:
  using Window = SdlWindow;
  void createWindow(Window& w);
  Window* byId(uint32_t id);
  void handle(Runtime& rt, const SDL_Event& e);
  void present(Window& w, bool whole);
  void pumpEvents(Runtime& rt);
  void waitUntil(std::optional<int64_t> deadlineUs);
  int scaleFor(const Form& form);
  // The screen whose buttons a pad works: ours that has the keyboard, else the newest.
  Form* padScreen();

  std::unique_ptr<GlobalKeys> globalKeys_;
  Gamepads gamepads_;
  PadInput pads_;
  bool padsLooked_ = false;
  std::unique_ptr<XConnection> x_;
  PixelFormat pixelFormat_;
  uint32_t sdlFormat_ = 0;
  std::optional<int> desktopScale_;
  // Whether the display connection may hold something, and when it was last read.
  bool readable_ = true;
  // Whether this pass may have left requests in Xlib's buffer.
  bool mayHaveSent_ = true;
  int64_t lastPumpUs_ = 0;
};

}  // namespace platform::sdl
