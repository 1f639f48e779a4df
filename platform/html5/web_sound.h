#pragma once

#include <memory>

#include "platform/media.h"

namespace platform::html5 {

// The page's sound: our own sequencer plays the tunes into FluidSynth, which runs in the page's
// audio thread (an AudioWorklet, web/sound/); each message is sent a little ahead with the frame
// of the audio clock it is due at, and the synthesizer takes it at that frame. The waves are
// decoded once by the page and started on the same audio clock. A page that cannot sound (no
// AudioWorklet, an audio context that will not start) says so once itself; the game's sounds then
// do nothing. A page without our sound script gets the silent backend.
std::unique_ptr<MediaBackend> pageSound();

}  // namespace platform::html5
