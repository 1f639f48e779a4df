#pragma once
// A SoundFont 2 file held whole in memory: read with every size and every index checked, and
// written back. The build tools cut a General MIDI soundfont down with it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sf2 {

using Name = std::array<char, 20>;  // NUL-padded, not always NUL-terminated

struct PresetHeader {
  Name name;
  uint16_t program, bank, bag;
  uint32_t library, genre, morphology;
};

struct InstrumentHeader {
  Name name;
  uint16_t bag;
};

// A zone: where its generators and its modulators start.
struct Bag {
  uint16_t gen, mod;
};

struct Generator {
  uint16_t oper, amount;
};

// A modulator refers to nothing outside its own zone: it is kept as its ten bytes.
using Modulator = std::array<uint8_t, 10>;

struct SampleHeader {
  Name name;
  uint32_t start, end, loopStart, loopEnd;  // in points from the start of the sample data
  uint32_t rate;
  uint8_t pitch;
  int8_t correction;
  uint16_t link, type;
};

// Presets or instruments with their zones. Every list ends with the file's terminal record, so
// the zones of header i are bags [headers[i].bag, headers[i + 1].bag), and likewise for a bag's
// generators and modulators.
template <class Header>
struct Layer {
  std::vector<Header> headers;
  std::vector<Bag> bags;
  std::vector<Modulator> mods;
  std::vector<Generator> gens;
  size_t count() const { return headers.empty() ? 0 : headers.size() - 1; }
};

struct InfoChunk {
  std::array<char, 4> id;
  std::vector<uint8_t> data;
};

struct SoundFont {
  std::vector<InfoChunk> info;  // in file order
  std::vector<uint8_t> smpl;    // 16-bit little-endian points
  std::vector<uint8_t> sm24;    // the low bytes of 24-bit points, or empty
  Layer<PresetHeader> presets;
  Layer<InstrumentHeader> instruments;
  std::vector<SampleHeader> samples;  // ends with the terminal record too
  size_t points() const { return smpl.size() / 2; }
  size_t sampleCount() const { return samples.empty() ? 0 : samples.size() - 1; }
};

// The generators that refer to the layer below: a preset zone's instrument, an instrument zone's
// sample.
constexpr uint16_t kInstrumentGen = 41;
constexpr uint16_t kSampleIdGen = 53;
// Sample types: the two halves of a stereo pair and a chain of linked samples refer to another
// sample; ROM and compressed (SoundFont 3) samples have no points of ours to cut.
constexpr uint16_t kRightSample = 2, kLeftSample = 4, kLinkedSample = 8;
constexpr uint16_t kCompressedSample = 0x10, kRomSample = 0x8000;
// Zero points the format asks for after every sample, for interpolating synthesizers.
constexpr size_t kGuardPoints = 46;

// Reads a whole file. False, with a reason fit for a person, for anything that is not a
// well-formed SoundFont 2 file: a wrong magic, a chunk running past its parent, a record list of
// the wrong size, an index out of range, a sample outside the sample data.
bool read(const uint8_t* data, size_t size, SoundFont& font, std::string& error);

std::vector<uint8_t> write(const SoundFont& font);

// An INFO field's text (up to its first NUL), empty when absent.
std::string infoText(const SoundFont& font, const char* id);
// Replaces an INFO text field, or adds it at the end.
void setInfoText(SoundFont& font, const char* id, const std::string& text);

std::string nameOf(const Name& name);

}  // namespace sf2
