#pragma once

#include <memory>

#include "platform/media.h"

namespace platform::html5 {

// The page plays no sound yet: the music and the effects come with a later version. Said once on
// the console, when the game first asks for a sound.
std::unique_ptr<MediaBackend> silentMedia();

}  // namespace platform::html5
