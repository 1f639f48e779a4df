#pragma once
// Cutting a soundfont down to the presets some tunes play.
#include <string>
#include <utility>
#include <vector>

#include "tools/soundfont.h"

namespace sf2 {

// (bank, program), the drum kits in bank 128 as the game's sequencer names them.
using PresetId = std::pair<int, int>;

// The soundfont's presets that play what the tunes select: each selected one the soundfont has,
// or else the one FluidSynth falls back to (a drum kit: kit 0; a melodic preset: the same program
// in bank 0, then program 0 of bank 0). Sorted, without repeats. Each fallback taken, and a
// selection nothing plays, is said in `notes`.
std::vector<PresetId> presetsToKeep(const SoundFont& font, const std::vector<PresetId>& selected,
                                    std::vector<std::string>& notes);

// The soundfont with only the given presets (every record of each number), the instruments their
// zones use, the samples those use (and the other half of a stereo pair), and those samples'
// points (as far as the zones' address offsets reach), each followed by the guard points that
// followed it. The INFO list is kept as it is. Every index is
// rewritten; the records keep their order.
SoundFont cut(const SoundFont& font, const std::vector<PresetId>& keep);

}  // namespace sf2
