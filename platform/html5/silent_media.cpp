/*
 * A media backend that plays nothing: opening a sequencer gives null with a reason, a wave reports
 * failure, and the first of any such request puts the problem on the console.
 */
#include "platform/html5/silent_media.h"

#include "platform/say.h"

namespace platform::html5 {
namespace {

class SilentMedia : public MediaBackend {
 public:
  std::unique_ptr<MidiDevice> openSequencer(const std::string&, std::string& why) override {
    sayOnce();
    why = "the page has no sound script";
    return nullptr;
  }
  bool playWave(const std::string&) override {
    sayOnce();
    return false;
  }
  bool silent() const override { return true; }

 private:
  void sayOnce() {
    // Later requests stay quiet, whichever kind asks first.
    if (said_) return;
    said_ = true;
    sayProblem("the page has no sound script (morofin-sound.js); the game runs silent");
  }
  bool said_ = false;
};

}  // namespace

std::unique_ptr<MediaBackend> silentMedia() {
  return std::make_unique<SilentMedia>();
}

}  // namespace platform::html5
