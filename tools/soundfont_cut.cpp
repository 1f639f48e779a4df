#include "tools/soundfont_cut.h"

#include <algorithm>
#include <array>
#include <map>

namespace sf2 {
namespace {

constexpr int kDrumBank = 128;

bool has(const SoundFont& f, PresetId id) {
  for (size_t i = 0; i < f.presets.count(); ++i)
    if (f.presets.headers[i].bank == id.first && f.presets.headers[i].program == id.second)
      return true;
  return false;
}

std::string label(PresetId id) {
  return "bank " + std::to_string(id.first) + " program " + std::to_string(id.second);
}

// The headers (their indices, the terminal record left out) that the keep list marks.
template <class H>
std::vector<size_t> marked(const Layer<H>& l, const std::vector<bool>& keep) {
  std::vector<size_t> out;
  for (size_t i = 0; i < l.count(); ++i)
    if (keep[i]) out.push_back(i);
  return out;
}

// Marks what the zones of the kept headers refer to through `ref` (an instrument or a sample).
template <class H>
void markReferences(const Layer<H>& l, const std::vector<size_t>& kept, uint16_t ref,
                    std::vector<bool>& below) {
  for (size_t i : kept)
    for (size_t b = l.headers[i].bag; b < l.headers[i + 1].bag; ++b)
      for (size_t g = l.bags[b].gen; g < l.bags[b + 1].gen; ++g)
        if (l.gens[g].oper == ref) below[l.gens[g].amount] = true;
}

// The kept headers with all their zones, generators and modulators, each index renumbered and each
// reference to the layer below mapped through `newIndex`; then the terminal records.
template <class H>
Layer<H> keepZones(const Layer<H>& from, const std::vector<size_t>& kept, uint16_t ref,
                   const std::vector<size_t>& newIndex) {
  Layer<H> to;
  const auto u16 = [](size_t v) { return static_cast<uint16_t>(v); };
  for (size_t i : kept) {
    H h = from.headers[i];
    h.bag = u16(to.bags.size());
    to.headers.push_back(h);
    for (size_t b = from.headers[i].bag; b < from.headers[i + 1].bag; ++b) {
      to.bags.push_back({u16(to.gens.size()), u16(to.mods.size())});
      for (size_t g = from.bags[b].gen; g < from.bags[b + 1].gen; ++g) {
        Generator gen = from.gens[g];
        if (gen.oper == ref) gen.amount = u16(newIndex[gen.amount]);
        to.gens.push_back(gen);
      }
      for (size_t m = from.bags[b].mod; m < from.bags[b + 1].mod; ++m)
        to.mods.push_back(from.mods[m]);
    }
  }
  H end = from.headers.back();
  end.bag = u16(to.bags.size());
  to.headers.push_back(end);
  to.bags.push_back({u16(to.gens.size()), u16(to.mods.size())});
  to.mods.push_back(Modulator{});
  to.gens.push_back(Generator{0, 0});
  return to;
}

std::vector<size_t> renumber(const std::vector<size_t>& kept, size_t count) {
  std::vector<size_t> out(count, 0);
  for (size_t i = 0; i < kept.size(); ++i) out[kept[i]] = i;
  return out;
}

bool linked(const SampleHeader& s) {
  return s.type & (kRightSample | kLeftSample | kLinkedSample);
}

// The points of the sample data a sample's notes may read, [lo, hi).
struct Run {
  int64_t lo, hi;
  void cover(int64_t p) {
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
};

// An instrument zone's generators that move its sample's start, end and loop points, fine (in
// points) and coarse (in 32768 points): start, end, loop start, loop end.
constexpr uint16_t kFineOffset[4] = {0, 1, 2, 3};
constexpr uint16_t kCoarseOffset[4] = {4, 12, 45, 50};

// Each sample's own points, and its loop; then wherever the zones that play it move its start, end
// and loop with their address offsets (a zone's own offset replaces its instrument's global one):
// a synthesizer plays the points they reach, even outside the sample's header's own. (TimGM6mb's
// offsets all stay inside; other soundfonts' need not.)
std::vector<Run> runsOf(const SoundFont& f, const std::vector<size_t>& instruments) {
  std::vector<Run> runs;
  for (size_t i = 0; i < f.sampleCount(); ++i) {
    const SampleHeader& s = f.samples[i];
    runs.push_back({s.start, s.end});
    // An empty loop says "no loop" and reads nothing, wherever it is.
    if (s.loopStart != s.loopEnd) {
      runs.back().cover(s.loopStart);
      runs.back().cover(s.loopEnd);
    }
  }
  const Layer<InstrumentHeader>& l = f.instruments;
  for (size_t i : instruments) {
    std::array<int64_t, 4> globalFine{}, globalCoarse{};
    for (size_t b = l.headers[i].bag; b < l.headers[i + 1].bag; ++b) {
      std::array<int64_t, 4> fine = globalFine, coarse = globalCoarse;
      int sample = -1;
      for (size_t g = l.bags[b].gen; g < l.bags[b + 1].gen; ++g) {
        const Generator gen = l.gens[g];
        for (int k = 0; k < 4; ++k) {
          if (gen.oper == kFineOffset[k]) fine[k] = static_cast<int16_t>(gen.amount);
          if (gen.oper == kCoarseOffset[k]) coarse[k] = static_cast<int16_t>(gen.amount);
        }
        if (gen.oper == kSampleIdGen) sample = gen.amount;
      }
      if (sample < 0) {
        // The first zone without a sample is the instrument's global zone.
        if (b == l.headers[i].bag) {
          globalFine = fine;
          globalCoarse = coarse;
        }
        continue;
      }
      const SampleHeader& s = f.samples[static_cast<size_t>(sample)];
      const auto at = [&](int k, uint32_t p) { return p + fine[k] + 32768 * coarse[k]; };
      const int64_t moved[4] = {at(0, s.start), at(1, s.end), at(2, s.loopStart), at(3, s.loopEnd)};
      const int64_t points = static_cast<int64_t>(f.points());
      for (int64_t p : moved)
        runs[static_cast<size_t>(sample)].cover(std::clamp<int64_t>(p, 0, points));
    }
  }
  return runs;
}

// Copies the kept samples' runs into `to`, each with the guard points that follow it, and gives
// the headers their new offsets; headers over the same run share one copy.
void copyPoints(const SoundFont& from, const std::vector<size_t>& kept,
                const std::vector<Run>& runs, SoundFont& to) {
  std::map<std::pair<int64_t, int64_t>, uint32_t> copied;  // run -> its new first point
  for (size_t i : kept) {
    SampleHeader s = from.samples[i];
    const auto [lo, hi] = runs[i];
    auto [at, fresh] = copied.try_emplace({lo, hi}, static_cast<uint32_t>(to.points()));
    if (fresh) {
      // The guard points are copied too: a soundfont may not keep them zero (TimGM6mb leaves 32
      // zero points, then the next sample starts), and FluidSynth's output depends on them.
      const int64_t guarded =
          std::min<int64_t>(hi + kGuardPoints, static_cast<int64_t>(from.points()));
      const size_t zeros = static_cast<size_t>(hi + kGuardPoints - guarded);
      to.smpl.insert(to.smpl.end(), from.smpl.begin() + 2 * lo, from.smpl.begin() + 2 * guarded);
      to.smpl.insert(to.smpl.end(), 2 * zeros, 0);
      if (!from.sm24.empty()) {
        to.sm24.insert(to.sm24.end(), from.sm24.begin() + lo, from.sm24.begin() + guarded);
        to.sm24.insert(to.sm24.end(), zeros, 0);
      }
    }
    const int64_t base = at->second;
    // An empty loop outside the run goes to the sample's start.
    // (Bound by copy: the web build's compiler cannot capture structured bindings.)
    const auto moved = [&, first = lo, last = hi](int64_t p) {
      return static_cast<uint32_t>(base + (p >= first && p <= last ? p : s.start) - first);
    };
    s.loopStart = moved(s.loopStart);
    s.loopEnd = moved(s.loopEnd);
    s.start = moved(s.start);
    s.end = moved(s.end);
    to.samples.push_back(s);
  }
  // sm24 holds a byte a point, its size even.
  if (to.sm24.size() & 1) to.sm24.push_back(0);
}

}  // namespace

std::vector<PresetId> presetsToKeep(const SoundFont& font, const std::vector<PresetId>& selected,
                                    std::vector<std::string>& notes) {
  std::vector<PresetId> keep;
  for (const PresetId& want : selected) {
    std::vector<PresetId> tries{want};
    if (want.first == kDrumBank) {
      tries.push_back({kDrumBank, 0});
    } else {
      tries.push_back({0, want.second});
      tries.push_back({0, 0});
    }
    const auto found =
        std::find_if(tries.begin(), tries.end(), [&](PresetId p) { return has(font, p); });
    if (found == tries.end()) {
      notes.push_back(label(want) + ": no preset in the soundfont plays it");
      continue;
    }
    if (*found != want)
      notes.push_back(label(want) + ": not in the soundfont; keeping " + label(*found) +
                      ", which FluidSynth plays instead");
    keep.push_back(*found);
  }
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  return keep;
}

SoundFont cut(const SoundFont& font, const std::vector<PresetId>& keep) {
  std::vector<bool> presetKept(font.presets.count());
  for (size_t i = 0; i < presetKept.size(); ++i) {
    const PresetHeader& h = font.presets.headers[i];
    presetKept[i] = std::find(keep.begin(), keep.end(), PresetId{h.bank, h.program}) != keep.end();
  }
  const std::vector<size_t> presets = marked(font.presets, presetKept);

  std::vector<bool> instrumentKept(font.instruments.count());
  markReferences(font.presets, presets, kInstrumentGen, instrumentKept);
  const std::vector<size_t> instruments = marked(font.instruments, instrumentKept);

  std::vector<bool> sampleKept(font.sampleCount());
  markReferences(font.instruments, instruments, kSampleIdGen, sampleKept);
  // The other half of a stereo pair (or the next of a chain) comes along, so that every link
  // stays good; follow the links until nothing new is added.
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < sampleKept.size(); ++i)
      if (sampleKept[i] && linked(font.samples[i]) && !sampleKept[font.samples[i].link])
        sampleKept[font.samples[i].link] = more = true;
  }
  std::vector<size_t> samples;
  for (size_t i = 0; i < sampleKept.size(); ++i)
    if (sampleKept[i]) samples.push_back(i);

  SoundFont out;
  out.info = font.info;
  out.presets = keepZones(font.presets, presets, kInstrumentGen,
                          renumber(instruments, font.instruments.count()));
  out.instruments =
      keepZones(font.instruments, instruments, kSampleIdGen, renumber(samples, font.sampleCount()));
  copyPoints(font, samples, runsOf(font, instruments), out);
  const std::vector<size_t> newSample = renumber(samples, font.sampleCount());
  for (SampleHeader& s : out.samples)
    s.link = linked(s) ? static_cast<uint16_t>(newSample[s.link]) : 0;
  SampleHeader end = font.samples.back();
  end.start = end.end = end.loopStart = end.loopEnd = 0;
  out.samples.push_back(end);
  return out;
}

}  // namespace sf2
