/*
 * Tracks SDL game controllers by joystick instance id. start initialises the controller subsystem,
 * handle turns each SDL event into a pad change, and stop closes every open pad before shutting
 * the subsystem down. An added device is opened and reported with its full reading, and a removal
 * closes it and reports no reading. Button and axis events re-read the whole pad rather than
 * applying the single change. Events for pads not in the map are ignored.
 */
#include "platform/sdl/sdl_gamepads.h"

#include <SDL.h>

#include <string>

namespace platform::sdl {
namespace {

// Snapshots the d-pad, the A button as south, start, and the raw left stick axes.
PadReading readingOf(SDL_GameController* c) {
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  PadReading r;
  r.up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  r.down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  r.left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  r.right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  r.south = button(SDL_CONTROLLER_BUTTON_A);
  r.start = button(SDL_CONTROLLER_BUTTON_START);
  r.stickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  r.stickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
  return r;
}

}  // namespace

bool Gamepads::start(std::string& why) {
  // Pads are read whichever window has the keyboard, as the keys are.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    why = SDL_GetError();
    return false;
  }
  started_ = true;
  return true;
}

void Gamepads::stop() {
  for (auto& [id, c] : open_) SDL_GameControllerClose(c);
  open_.clear();
  // Quits only a subsystem this object initialised, so stop twice, or stop without start, leaves
  // SDL's count alone.
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

std::optional<Gamepads::Change> Gamepads::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // Added events carry the device index; everything after, the instance id.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) return std::nullopt;
      const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (open_.count(id)) {
        SDL_GameControllerClose(c);  // already open: SDL announces pads present at start again
        return std::nullopt;
      }
      open_[id] = c;
      return Change{id, readingOf(c)};
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = open_.find(e.cdevice.which);
      if (it == open_.end()) return std::nullopt;
      SDL_GameControllerClose(it->second);
      open_.erase(it);
      return Change{e.cdevice.which, std::nullopt};
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: {
      // Axis and button events keep the instance id in different union members.
      const int id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
      auto it = open_.find(id);
      if (it == open_.end()) return std::nullopt;
      return Change{id, readingOf(it->second)};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace platform::sdl
