// The soundfont cutter on a small soundfont made here: what it keeps plays what the full one
// played, every index rewritten; and what it refuses.
#include "tools/soundfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "tools/soundfont_cut.h"

using sf2::PresetId;

namespace {

// One zone's generators and modulators, as add lays them out into a layer's flat lists.
struct Zone {
  std::vector<sf2::Generator> gens;
  std::vector<sf2::Modulator> mods;
};

// Names longer than 20 bytes are cut to 20. Shorter ones keep the zero bytes that n{} put there.
sf2::Name name(const char* s) {
  // A soundfont's names fill their 20 bytes, with no terminating zero when they are that long.
  sf2::Name n{};
  std::memcpy(n.data(), s, std::min(std::strlen(s), n.size()));
  return n;
}

// Appends a header whose bag is the index of its first zone, then one bag per zone. Each bag
// records where that zone's generators and modulators start in the flat lists. A zone's records
// end where the next bag starts, so headers and zones must be added in order, ending with finish.
template <class H>
void add(sf2::Layer<H>& l, H h, const std::vector<Zone>& zones) {
  h.bag = static_cast<uint16_t>(l.bags.size());
  l.headers.push_back(h);
  for (const Zone& z : zones) {
    l.bags.push_back({static_cast<uint16_t>(l.gens.size()), static_cast<uint16_t>(l.mods.size())});
    l.gens.insert(l.gens.end(), z.gens.begin(), z.gens.end());
    l.mods.insert(l.mods.end(), z.mods.begin(), z.mods.end());
  }
}

// Adds the terminal header with no zones, so the last real header's zones end at a known bag. It
// then adds one more bag marking where the last zone's records end, plus a terminal modulator and
// a terminal generator, as the SoundFont 2 format requires.
template <class H>
void finish(sf2::Layer<H>& l, H end) {
  add(l, end, {});
  l.bags.push_back({static_cast<uint16_t>(l.gens.size()), static_cast<uint16_t>(l.mods.size())});
  l.mods.push_back({});
  l.gens.push_back({0, 0});
}

sf2::Generator instrument(int i) {
  return {sf2::kInstrumentGen, static_cast<uint16_t>(i)};
}
sf2::Generator sample(int i) {
  return {sf2::kSampleIdGen, static_cast<uint16_t>(i)};
}
// The amount packs two bytes, low then high: 60 << 8 is 0 and 60, and 127 << 8 | 61 is 61 and 127.
// These give the piano's two ranges, which meet between 60 and 61.
constexpr sf2::Generator kLowKeys{43, 60 << 8}, kHighKeys{43, 127 << 8 | 61}, kPan{17, 100};
constexpr sf2::Generator kEndLater{1, 30};  // the sample's end, 30 points later
const sf2::Modulator kModWheel{1, 0, 48, 0, 100, 0, 0, 0, 0, 0};

// Six samples, each with points of its own, laid out as TimGM6mb does: 20 zero points, then the
// next sample, so that a sample's guard points hold the next one's first points. 3 and 4 are a
// stereo pair, 5 has a loop that reaches back into 4's points, and the kit's zone moves its
// sample's end 30 points into the next. Presets: 0:0 piano (two key ranges), 0:5 a stereo sound
// that names only the left half, 128:0 a kit, 0:16 an organ sharing the piano's instrument.
constexpr size_t kGap = 20;
// Sample k has 20 + 4k points holding (k + 1) * 1000 + i; for example, sample 2 has 28 points,
// 3000 to 3027. Every point is thus told apart when the cut moves it. Each header starts its loop
// 4 points in and ends it 2 before its end, at rate 22050 and pitch 60.
sf2::SoundFont tinyFont() {
  sf2::SoundFont f;
  f.info.push_back({{'i', 'f', 'i', 'l'}, {2, 0, 1, 0}});
  sf2::setInfoText(f, "INAM", "tiny");
  for (int k = 0; k < 6; ++k) {
    // start is counted in 16-bit points, not bytes.
    const uint32_t start = static_cast<uint32_t>(f.points()), length = 20 + 4 * k;
    for (uint32_t i = 0; i < length; ++i) {
      const int v = (k + 1) * 1000 + static_cast<int>(i);
      f.smpl.push_back(static_cast<uint8_t>(v));
      f.smpl.push_back(static_cast<uint8_t>(v >> 8));
    }
    // The counts are in points, so they are doubled for bytes. Only the last sample is followed by
    // kGuardPoints instead of the gap.
    f.smpl.insert(f.smpl.end(), 2 * (k < 5 ? kGap : sf2::kGuardPoints), 0);
    const std::string n = "s" + std::to_string(k);
    f.samples.push_back({name(n.c_str()), start, start + length, start + 4, start + length - 2,
                         22050, 60, 0, 0, 1});
  }
  f.samples[3].type = sf2::kLeftSample;
  f.samples[3].link = 4;
  f.samples[4].type = sf2::kRightSample;
  f.samples[4].link = 3;
  // Sample 4 has 36 points plus a 20-point gap, so 30 points back from sample 5's start lands 10
  // points inside sample 4's own points.
  f.samples[5].loopStart = f.samples[5].start - 30;
  // The terminal sample header, which the sample count leaves out.
  f.samples.push_back({name("EOS"), 0, 0, 0, 0, 0, 0, 0, 0, 0});

  sf2::Layer<sf2::InstrumentHeader>& in = f.instruments;
  add(in, {name("piano"), 0},
      {{{kPan}, {}}, {{kLowKeys, sample(0)}, {kModWheel}}, {{kHighKeys, sample(1)}, {}}});
  add(in, {name("stereo"), 0}, {{{sample(3)}, {}}});
  add(in, {name("kit"), 0}, {{{kEndLater, sample(2)}, {}}});
  add(in, {name("organ"), 0}, {{{sample(5)}, {}}});
  finish(in, {name("EOI"), 0});

  sf2::Layer<sf2::PresetHeader>& p = f.presets;
  add(p, {name("Piano"), 0, 0, 0, 0, 0, 0}, {{{kPan}, {kModWheel}}, {{instrument(0)}, {}}});
  add(p, {name("Stereo"), 5, 0, 0, 0, 0, 0}, {{{instrument(1)}, {}}});
  add(p, {name("Kit"), 0, 128, 0, 0, 0, 0}, {{{instrument(2)}, {}}});
  // The organ's second zone uses instrument 0, the piano's, so a cut keeping both presets must
  // keep that instrument only once.
  add(p, {name("Organ"), 16, 0, 0, 0, 0, 0},
      {{{kLowKeys, instrument(3)}, {}}, {{instrument(0)}, {}}});
  finish(p, {name("EOP"), 0, 0, 0, 0, 0, 0});
  return f;
}

// The points in [from, to) as signed little-endian values, stopping at the end of the data.
std::string points(const sf2::SoundFont& f, uint32_t from, uint32_t to) {
  std::string s;
  for (uint32_t i = from; i < to && i < f.points(); ++i)
    s += std::to_string(static_cast<int16_t>(f.smpl[2 * i] | f.smpl[2 * i + 1] << 8)) + " ";
  return s;
}

// A sample as a zone plays it: its header, its points from the first a note may read to the last
// guard point after the furthest its end is moved (by `endOffset`), and its partner's name.
std::string describeSample(const sf2::SoundFont& f, size_t i, int endOffset) {
  // Positions are given relative to start, so the text stays the same when a cut moves the sample.
  // Negative end offsets are ignored, and last covers the loop as well. For the kit's sample 2 (28
  // points, end moved by 30), the points compared run past start + 58 and its guard points into
  // sample 3.
  const sf2::SampleHeader& s = f.samples[i];
  std::ostringstream o;
  const auto rel = [&](uint32_t p) { return static_cast<int64_t>(p) - s.start; };
  const uint32_t last = std::max(s.end + std::max(endOffset, 0), s.loopEnd);
  o << sf2::nameOf(s.name) << " rate " << s.rate << " pitch " << int(s.pitch) << " type " << s.type
    << " loop " << rel(s.loopStart) << ".." << rel(s.loopEnd) << " end " << rel(s.end) << " points "
    << points(f, std::min(s.start, s.loopStart), last + sf2::kGuardPoints);
  // Stereo halves name their partner rather than its index, which the cut renumbers.
  if (s.type & (sf2::kLeftSample | sf2::kRightSample))
    o << " with " << sf2::nameOf(f.samples[s.link].name);
  return o.str();
}

// Everything a preset has a synthesizer play, free of indices: its zones' generators and
// modulators, the instruments' zones below them, and each sample's header and points.
template <class H>
void describeZones(const sf2::SoundFont& f, const sf2::Layer<H>& l, size_t i, uint16_t ref,
                   std::ostringstream& o, int depth) {
  // A header's zones run up to the next header's bag, which is why each layer ends with a terminal
  // header.
  o << std::string(depth, ' ') << sf2::nameOf(l.headers[i].name) << "\n";
  for (size_t b = l.headers[i].bag; b < l.headers[i + 1].bag; ++b) {
    o << std::string(depth + 1, ' ') << "zone:";
    // Generator 1 is scanned for first, so the sample description gets the end offset whatever the
    // generators' order within the zone.
    int endOffset = 0;
    for (size_t g = l.bags[b].gen; g < l.bags[b + 1].gen; ++g)
      if (l.gens[g].oper == 1) endOffset = static_cast<int16_t>(l.gens[g].amount);
    for (size_t m = l.bags[b].mod; m < l.bags[b + 1].mod; ++m)
      for (uint8_t byte : l.mods[m]) o << " m" << int(byte);
    for (size_t g = l.bags[b].gen; g < l.bags[b + 1].gen; ++g) {
      const sf2::Generator gen = l.gens[g];
      // The generator that refers to the layer below (an instrument in a preset, a sample in an
      // instrument) is replaced by a description of what it refers to, two spaces deeper. No index
      // is ever printed.
      if (gen.oper != ref) {
        o << " g" << gen.oper << "=" << gen.amount;
      } else if (ref == sf2::kInstrumentGen) {
        o << "\n";
        describeZones(f, f.instruments, gen.amount, sf2::kSampleIdGen, o, depth + 2);
      } else {
        o << " " << describeSample(f, gen.amount, endOffset);
      }
    }
    o << "\n";
  }
}

// Describes every preset with this bank and program, or gives "" when there is none, which is what
// a preset the cut dropped must give.
std::string playedBy(const sf2::SoundFont& f, PresetId id) {
  std::ostringstream o;
  for (size_t i = 0; i < f.presets.count(); ++i)
    if (PresetId{f.presets.headers[i].bank, f.presets.headers[i].program} == id)
      describeZones(f, f.presets, i, sf2::kInstrumentGen, o, 0);
  return o.str();
}

// EXPECT, not ASSERT, so a failed read is recorded and the test carries on with whatever was read.
sf2::SoundFont reread(const std::vector<uint8_t>& bytes) {
  sf2::SoundFont f;
  std::string why;
  EXPECT_TRUE(sf2::read(bytes.data(), bytes.size(), f, why)) << why;
  return f;
}

TEST(SoundfontCut, KeepsWhatTheTunesSelectPlayingAsBeforeAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<PresetId> selected, kept;
    size_t instruments, samples;
  };
  // For example, "a missing bank" asks for bank 3 program 16 and gets the organ at bank 0. It
  // needs the organ and piano instruments and samples 5, 0 and 1. The duplicated selection is kept
  // once, in order.
  const Case cases[] = {
      {"one preset, two zones", {{0, 0}}, {{0, 0}}, 1, 2},
      {"a stereo pair comes whole", {{0, 5}}, {{0, 5}}, 1, 2},
      {"a missing kit falls back to kit 0", {{128, 25}}, {{128, 0}}, 1, 1},
      {"a missing bank falls back to bank 0", {{3, 16}}, {{0, 16}}, 2, 3},
      {"then to the piano", {{3, 99}}, {{0, 0}}, 1, 2},
      {"a shared instrument is kept once", {{0, 16}, {0, 0}, {0, 16}}, {{0, 0}, {0, 16}}, 2, 3},
      {"nothing", {}, {}, 0, 0},
  };
  // The full font is written and read back, so it is compared in the form the reader produces.
  const sf2::SoundFont full = reread(sf2::write(tinyFont()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> notes;
    const std::vector<PresetId> keep = sf2::presetsToKeep(full, c.selected, notes);
    EXPECT_EQ(keep, c.kept);
    const std::vector<uint8_t> bytes = sf2::write(sf2::cut(full, keep));
    const sf2::SoundFont small = reread(bytes);
    EXPECT_EQ(small.presets.count(), keep.size());
    EXPECT_EQ(small.instruments.count(), c.instruments);
    EXPECT_EQ(small.sampleCount(), c.samples);
    // Each preset is described through its zones, instruments and sample points. It must read the
    // same in the cut font as in the full one, or be absent if not kept.
    for (const PresetId& id : {PresetId{0, 0}, PresetId{0, 5}, PresetId{128, 0}, PresetId{0, 16}}) {
      const bool kept = std::find(keep.begin(), keep.end(), id) != keep.end();
      EXPECT_EQ(playedBy(small, id), kept ? playedBy(full, id) : "");
    }
    // Cutting again to the same presets changes nothing.
    EXPECT_EQ(sf2::write(sf2::cut(small, keep)), bytes);
  }
}

// The offset of the first place the four-byte id appears. The chunk's size field follows 4 bytes
// later.
size_t chunkAt(const std::vector<uint8_t>& bytes, const char* id) {
  const auto at = std::search(bytes.begin(), bytes.end(), id, id + 4);
  EXPECT_NE(at, bytes.end()) << id;
  return static_cast<size_t>(at - bytes.begin());
}

// Stores v little-endian, as RIFF sizes are.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(SoundfontCut, RefusesBrokenFilesSayingWhatIsWrong) {
  using Edit = std::function<void(sf2::SoundFont&)>;
  using Bytes = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Edit edit;
    Bytes bytes;
    const char* said;
  };
  // A case breaks the font either before it is written (edit) or in its bytes afterwards (bytes).
  // In the bytes cases, the four preset headers plus the terminal one are 5 records of 38 bytes;
  // one byte fewer leaves 189, not a whole number of records.
  const Case cases[] = {
      {"wrong magic", {}, [](auto& b) { b[0] = 'X'; }, "not a RIFF file"},
      {"another RIFF form", {}, [](auto& b) { std::memcpy(&b[8], "WAVE", 4); }, "not 'sfbk'"},
      {"cut short", {}, [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
      {"a chunk past its list",
       {},
       [](auto& b) { put32(b, chunkAt(b, "igen") + 4, 4000); },
       "truncated"},
      {"no preset list",
       {},
       [](auto& b) { std::memcpy(&b[chunkAt(b, "pdta")], "xdta", 4); },
       "no pdta list"},
      {"no sample headers",
       {},
       [](auto& b) { std::memcpy(&b[chunkAt(b, "shdr")], "xhdr", 4); },
       "no shdr chunk"},
      {"a record cut short",
       {},
       [](auto& b) { put32(b, chunkAt(b, "phdr") + 4, 5 * 38 - 1); },
       "phdr: 189 bytes"},
      {"SoundFont 3", [](auto& f) { f.info[0].data[0] = 3; }, {}, "SoundFont 3"},
      {"instrument out of range",
       [](auto& f) { f.presets.gens[2].amount = 4; },
       {},
       "pgen record 2: instrument 4 out of range"},
      {"sample out of range",
       [](auto& f) { f.instruments.gens[2].amount = 6; },
       {},
       "igen record 2: sample 6 out of range"},
      {"zone out of range",
       [](auto& f) { f.presets.headers[1].bag = 99; },
       {},
       "phdr record 1: zone index 99"},
      {"zones backwards",
       [](auto& f) { f.presets.headers[2].bag = 0; },
       {},
       "phdr record 2: zone index goes backwards"},
      {"generator out of range",
       [](auto& f) { f.instruments.bags[2].gen = 99; },
       {},
       "ibag record 2: generator index 99"},
      {"modulator out of range",
       [](auto& f) { f.presets.bags[1].mod = 9; },
       {},
       "pbag record 1: modulator index 9"},
      {"sample past the data", [](auto& f) { f.samples[5].end = 9999; }, {}, "(s5): points"},
      {"loop past the data", [](auto& f) { f.samples[0].loopEnd = 9999; }, {}, "(s0): loop"},
      {"stereo link out of range",
       [](auto& f) { f.samples[3].link = 6; },
       {},
       "linked sample 6 out of range"},
      {"ROM sample", [](auto& f) { f.samples[2].type = 0x8001; }, {}, "ROM samples"},
  };
  // Each case starts from a fresh, valid font, so only its own change can make the read fail. The
  // reason text must contain the case's phrase.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sf2::SoundFont f = tinyFont();
    if (c.edit) c.edit(f);
    std::vector<uint8_t> bytes = sf2::write(f);
    if (c.bytes) c.bytes(bytes);
    sf2::SoundFont out;
    std::string why;
    EXPECT_FALSE(sf2::read(bytes.data(), bytes.size(), out, why));
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

// Fuzz-like: whatever a file's bytes say, reading and cutting it never reads out of bounds (the
// sanitizer build checks) and a file cut short is always refused.
TEST(SoundfontCut, NoPrefixOrChangedByteUpsetsTheReader) {
  // Every proper prefix of a valid file must be refused, from zero bytes up to one byte short.
  const std::vector<uint8_t> good = sf2::write(tinyFont());
  for (size_t n = 0; n < good.size(); ++n) {
    sf2::SoundFont f;
    std::string why;
    ASSERT_FALSE(sf2::read(good.data(), n, f, why)) << n;
  }
  const std::vector<PresetId> all{{0, 0}, {0, 5}, {0, 16}, {128, 0}};
  // Each byte is flipped in three ways, one at a time. A file that still reads must cut to all
  // presets and read back. A refused file must say why.
  for (size_t at = 0; at < good.size(); ++at)
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = good;
      bytes[at] ^= flip;
      sf2::SoundFont f;
      std::string why;
      if (sf2::read(bytes.data(), bytes.size(), f, why)) {
        const std::vector<uint8_t> cut = sf2::write(sf2::cut(f, all));
        sf2::SoundFont again;
        EXPECT_TRUE(sf2::read(cut.data(), cut.size(), again, why)) << at << ": " << why;
      } else {
        EXPECT_FALSE(why.empty());
      }
    }
}

}  // namespace
