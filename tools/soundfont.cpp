/*
 * Reads a SoundFont 2 file into an sf2::SoundFont and writes one back out. read walks the RIFF
 * chunks with forChunks and hands each of the INFO, sdta and pdta lists to its own reader. The
 * pdta reader splits its nine fixed-size record tables and checks every cross-index with
 * checkLayer; checkSamples runs last, once the sample data is known. write rebuilds the same
 * layout from the struct in a fixed order, and infoText and setInfoText get and set the
 * NUL-terminated text of INFO fields.
 */
#include "tools/soundfont.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace sf2 {
namespace {

// Little-endian, as RIFF is: bytes 0x34 0x12 give 0x1234.
uint16_t u16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
  return u16(p) | (static_cast<uint32_t>(u16(p + 2)) << 16);
}

// Unprintable bytes become '?', so a bad chunk id can go into an error message as it stands.
std::string fourcc(const uint8_t* p) {
  std::string s(reinterpret_cast<const char*>(p), 4);
  for (char& c : s)
    if (c < 0x20 || c > 0x7E) c = '?';
  return s;
}

struct Span {
  const uint8_t* p;
  size_t n;
};

// Calls `each(id, body)` for every chunk of a list's body, in order. A chunk whose header or body
// runs past the end of the list is an error; a missing pad byte after the last odd-sized body is
// tolerated, as readers generally do.
bool forChunks(Span list, const std::string& where, std::string& error,
               const std::function<bool(const std::string&, Span)>& each) {
  size_t at = 0;
  while (at < list.n) {
    // Each chunk needs an 8-byte header: a four-character id, then a 32-bit body size.
    if (list.n - at < 8) return error = where + ": truncated chunk header", false;
    const std::string id = fourcc(list.p + at);
    const uint32_t size = u32(list.p + at + 4);
    // The remaining length is computed by subtraction rather than adding size to at, so a huge
    // size cannot wrap around.
    if (size > list.n - at - 8)
      return error = where + ": chunk '" + id + "' says " + std::to_string(size) +
                     " bytes but only " + std::to_string(list.n - at - 8) + " are left (truncated)",
             false;
    if (!each(id, Span{list.p + at + 8, size})) return false;
    // Bodies are padded to even length: a 5-byte body moves `at` by 14. When the last odd body has
    // no pad byte, `at` passes list.n and the loop simply ends.
    at += 8 + size + (size & 1);
  }
  return true;
}

Name nameAt(const uint8_t* p) {
  Name n;
  std::memcpy(n.data(), p, n.size());
  return n;
}

// 38 bytes: a 20-byte name, then program, bank, zone index, and three 32-bit fields, in the order
// write puts them.
PresetHeader presetAt(const uint8_t* p) {
  return {nameAt(p), u16(p + 20), u16(p + 22), u16(p + 24), u32(p + 26), u32(p + 30), u32(p + 34)};
}
InstrumentHeader instrumentAt(const uint8_t* p) {
  return {nameAt(p), u16(p + 20)};
}
Bag bagAt(const uint8_t* p) {
  return {u16(p), u16(p + 2)};
}
Generator genAt(const uint8_t* p) {
  return {u16(p), u16(p + 2)};
}
Modulator modAt(const uint8_t* p) {
  Modulator m;
  std::memcpy(m.data(), p, m.size());
  return m;
}
// 46 bytes: name, start, end, loop start, loop end and rate as 32-bit values, pitch, a signed
// pitch correction, link and type.
SampleHeader sampleAt(const uint8_t* p) {
  return {nameAt(p),   u32(p + 20), u32(p + 24), u32(p + 28),
          u32(p + 32), u32(p + 36), p[40],       static_cast<int8_t>(p[41]),
          u16(p + 42), u16(p + 44)};
}

// A list of fixed-size records, which must hold at least its terminal record.
template <class T>
bool records(Span s, const char* id, size_t size, T (*at)(const uint8_t*), std::vector<T>& out,
             std::string& error) {
  // A 114-byte phdr gives three 38-byte records; a 115-byte one is refused.
  if (s.n % size != 0)
    return error = std::string(id) + ": " + std::to_string(s.n) +
                   " bytes is not a whole number of " + std::to_string(size) + "-byte records",
           false;
  if (s.n == 0) return error = std::string(id) + ": empty (not even its terminal record)", false;
  out.reserve(s.n / size);
  for (size_t i = 0; i < s.n; i += size) out.push_back(at(s.p + i));
  return true;
}

// The header, bag and generator indices of one layer: each list non-decreasing, every index within
// the list it points into, and every reference to the layer below within that layer.
template <class H>
bool checkLayer(const Layer<H>& l, const char* const ids[4], uint16_t refGen, size_t refCount,
                const char* refWhat, std::string& error) {
  // ids holds the layer's header, bag, modulator and generator chunk names, in that order.
  const auto fail = [&](const char* id, size_t i, const std::string& what) {
    error = std::string(id) + " record " + std::to_string(i) + ": " + what;
    return false;
  };
  for (size_t i = 0; i < l.headers.size(); ++i) {
    // The check is strict and also covers the terminal header, so every header's zone range begins
    // inside the bag list.
    if (l.headers[i].bag >= l.bags.size())
      return fail(ids[0], i,
                  "zone index " + std::to_string(l.headers[i].bag) + " out of range (" + ids[1] +
                      " has " + std::to_string(l.bags.size()) + ")");
    if (i && l.headers[i].bag < l.headers[i - 1].bag)
      return fail(ids[0], i, "zone index goes backwards");
  }
  for (size_t i = 0; i < l.bags.size(); ++i) {
    if (l.bags[i].gen >= l.gens.size())
      return fail(ids[1], i,
                  "generator index " + std::to_string(l.bags[i].gen) + " out of range (" + ids[3] +
                      " has " + std::to_string(l.gens.size()) + ")");
    if (l.bags[i].mod >= l.mods.size())
      return fail(ids[1], i,
                  "modulator index " + std::to_string(l.bags[i].mod) + " out of range (" + ids[2] +
                      " has " + std::to_string(l.mods.size()) + ")");
    if (i && (l.bags[i].gen < l.bags[i - 1].gen || l.bags[i].mod < l.bags[i - 1].mod))
      return fail(ids[1], i, "generator or modulator index goes backwards");
  }
  // The terminal generator, the last one, is skipped. Any other generator of the referencing kind
  // must name an index below refCount.
  for (size_t i = 0; i + 1 < l.gens.size(); ++i)
    if (l.gens[i].oper == refGen && l.gens[i].amount >= refCount)
      return fail(ids[3], i,
                  std::string(refWhat) + " " + std::to_string(l.gens[i].amount) +
                      " out of range (the soundfont has " + std::to_string(refCount) + ")");
  return true;
}

bool checkSamples(const SoundFont& f, std::string& error) {
  const size_t points = f.points();
  for (size_t i = 0; i < f.sampleCount(); ++i) {
    const SampleHeader& s = f.samples[i];
    const std::string where = "shdr record " + std::to_string(i) + " (" + nameOf(s.name) + "): ";
    // Only plain 16-bit samples held in the file's own sample data are accepted.
    if (s.type & kRomSample) return error = where + "ROM samples are not supported", false;
    if (s.type & kCompressedSample)
      return error = where + "compressed (SoundFont 3) samples are not supported", false;
    // end may equal the number of points: it is one past the last point read.
    if (s.start > s.end || s.end > points)
      return error = where + "points " + std::to_string(s.start) + ".." + std::to_string(s.end) +
                     " lie outside the sample data (" + std::to_string(points) + " points)",
             false;
    // A real loop (not an empty one, which only says "no loop") must read sample data.
    if (s.loopStart != s.loopEnd && std::max(s.loopStart, s.loopEnd) > points)
      return error = where + "loop " + std::to_string(s.loopStart) + ".." +
                     std::to_string(s.loopEnd) + " lies outside the sample data",
             false;
    // Only samples typed as right, left or linked need their link to name an existing sample
    // header.
    if ((s.type & (kRightSample | kLeftSample | kLinkedSample)) && s.link >= f.sampleCount())
      return error = where + "linked sample " + std::to_string(s.link) + " out of range (" +
                     std::to_string(f.sampleCount()) + " samples)",
             false;
  }
  return true;
}

bool readInfo(Span list, SoundFont& f, std::string& error) {
  // Every INFO chunk is kept as raw bytes, in file order, so write can give them back unchanged.
  if (!forChunks(list, "INFO", error, [&](const std::string& id, Span s) {
        InfoChunk c;
        std::memcpy(c.id.data(), id.data(), 4);
        c.data.assign(s.p, s.p + s.n);
        f.info.push_back(std::move(c));
        return true;
      }))
    return false;
  const auto ifil = std::find_if(f.info.begin(), f.info.end(), [](const InfoChunk& c) {
    return std::memcmp(c.id.data(), "ifil", 4) == 0;
  });
  if (ifil == f.info.end() || ifil->data.size() != 4)
    return error = "INFO: no version (ifil) chunk of 4 bytes", false;
  // The major version is the first 16-bit word of ifil; version 3 gets its own message because it
  // means compressed samples.
  const int major = u16(ifil->data.data());
  if (major == 3) return error = "a SoundFont 3 (compressed) file: not supported", false;
  if (major != 2)
    return error = "SoundFont version " + std::to_string(major) + " is not supported (only 2)",
           false;
  return true;
}

bool readSampleData(Span list, SoundFont& f, std::string& error) {
  bool smpl = false;
  if (!forChunks(list, "sdta", error, [&](const std::string& id, Span s) {
        if (id == "smpl") {
          // Sample points are 16 bits each, so an odd byte count cannot be whole points.
          if (s.n % 2) return error = "smpl: an odd number of bytes", false;
          f.smpl.assign(s.p, s.p + s.n);
          smpl = true;
        } else if (id == "sm24") {
          f.sm24.assign(s.p, s.p + s.n);
        }
        return true;
      }))
    return false;
  if (!smpl) return error = "sdta: no sample data (smpl) chunk", false;
  // sm24 holds the extra low byte of each point, so it needs at least one byte per point.
  if (!f.sm24.empty() && f.sm24.size() < f.points())
    return error = "sm24: " + std::to_string(f.sm24.size()) + " bytes for " +
                   std::to_string(f.points()) + " points",
           false;
  return true;
}

bool readPresetData(Span list, SoundFont& f, std::string& error) {
  static const char* const kIds[] = {"phdr", "pbag", "pmod", "pgen", "inst",
                                     "ibag", "imod", "igen", "shdr"};
  // found and seen are indexed like kIds; every id is required exactly once, and any other chunk
  // is ignored.
  Span found[9] = {};
  bool seen[9] = {};
  if (!forChunks(list, "pdta", error, [&](const std::string& id, Span s) {
        for (int i = 0; i < 9; ++i)
          if (id == kIds[i]) {
            if (seen[i]) return error = "pdta: two " + id + " chunks", false;
            seen[i] = true;
            found[i] = s;
          }
        return true;
      }))
    return false;
  for (int i = 0; i < 9; ++i)
    if (!seen[i]) return error = std::string("pdta: no ") + kIds[i] + " chunk", false;
  Layer<PresetHeader>& p = f.presets;
  Layer<InstrumentHeader>& n = f.instruments;
  if (!records(found[0], "phdr", 38, presetAt, p.headers, error) ||
      !records(found[1], "pbag", 4, bagAt, p.bags, error) ||
      !records(found[2], "pmod", 10, modAt, p.mods, error) ||
      !records(found[3], "pgen", 4, genAt, p.gens, error) ||
      !records(found[4], "inst", 22, instrumentAt, n.headers, error) ||
      !records(found[5], "ibag", 4, bagAt, n.bags, error) ||
      !records(found[6], "imod", 10, modAt, n.mods, error) ||
      !records(found[7], "igen", 4, genAt, n.gens, error) ||
      !records(found[8], "shdr", 46, sampleAt, f.samples, error))
    return false;
  // Preset generators must name an existing instrument, and instrument generators an existing
  // sample; kIds + 4 shifts the names to the instrument tables.
  return checkLayer(p, kIds, kInstrumentGen, n.count(), "instrument", error) &&
         checkLayer(n, kIds + 4, kSampleIdGen, f.sampleCount(), "sample", error);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// A chunk body of odd size gets a zero pad byte that is not counted in its size, matching what
// forChunks skips.
void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  putBytes(out, id, 4);
  put32(out, static_cast<uint32_t>(body.size()));
  putBytes(out, body.data(), body.size());
  if (body.size() & 1) out.push_back(0);
}

// Only the list's type and body; the caller wraps it in a LIST chunk, whose size then covers the
// type too.
std::vector<uint8_t> listBody(const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  putBytes(out, type, 4);
  putBytes(out, body.data(), body.size());
  return out;
}

template <class T, class F>
std::vector<uint8_t> recordBytes(const std::vector<T>& v, F each) {
  std::vector<uint8_t> out;
  for (const T& r : v) each(out, r);
  return out;
}

void putBag(std::vector<uint8_t>& o, const Bag& b) {
  put16(o, b.gen);
  put16(o, b.mod);
}
void putGen(std::vector<uint8_t>& o, const Generator& g) {
  put16(o, g.oper);
  put16(o, g.amount);
}
void putMod(std::vector<uint8_t>& o, const Modulator& m) {
  putBytes(o, m.data(), m.size());
}

template <class H>
void putLayer(std::vector<uint8_t>& pdta, const Layer<H>& l, const char* const ids[3]) {
  chunk(pdta, ids[0], recordBytes(l.bags, putBag));
  chunk(pdta, ids[1], recordBytes(l.mods, putMod));
  chunk(pdta, ids[2], recordBytes(l.gens, putGen));
}

}  // namespace

// Up to the first NUL, or all 20 bytes when the name fills its field.
std::string nameOf(const Name& name) {
  return std::string(name.begin(), std::find(name.begin(), name.end(), '\0'));
}

bool read(const uint8_t* data, size_t size, SoundFont& font, std::string& error) {
  // Starts from an empty font, so nothing from an earlier value survives; after a failure it holds
  // whatever was read before the error.
  font = SoundFont{};
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0) return error = "not a RIFF file", false;
  const uint32_t riff = u32(data + 4);
  if (riff < 4) return error = "the RIFF chunk is too short for its form type", false;
  // size >= 12 was checked above, so size - 8 cannot wrap; bytes after the RIFF chunk are ignored.
  if (riff > size - 8)
    return error = "truncated: the RIFF chunk says " + std::to_string(riff) +
                   " bytes, the file has " + std::to_string(size - 8),
           false;
  if (std::memcmp(data + 8, "sfbk", 4) != 0)
    return error = "not a SoundFont: a RIFF '" + fourcc(data + 8) + "' file, not 'sfbk'", false;
  bool info = false, sdta = false, pdta = false;
  if (!forChunks(Span{data + 12, riff - 4}, "RIFF", error, [&](const std::string& id, Span s) {
        // Chunks other than LIST, and LISTs of other types, are skipped; each of the three lists
        // is allowed once.
        if (id != "LIST") return true;
        if (s.n < 4) return error = "a LIST chunk too short for its type", false;
        const std::string type = fourcc(s.p);
        const Span body{s.p + 4, s.n - 4};
        bool* seen = type == "INFO"   ? &info
                     : type == "sdta" ? &sdta
                     : type == "pdta" ? &pdta
                                      : nullptr;
        if (!seen) return true;
        if (*seen) return error = "two " + type + " lists", false;
        *seen = true;
        if (type == "INFO") return readInfo(body, font, error);
        if (type == "sdta") return readSampleData(body, font, error);
        return readPresetData(body, font, error);
      }))
    return false;
  if (!info || !sdta || !pdta)
    return error = std::string("no ") + (!info ? "INFO" : !sdta ? "sdta" : "pdta") + " list", false;
  // Last, since the sample headers are checked against the sample data, whichever list came first.
  return checkSamples(font, error);
}

std::vector<uint8_t> write(const SoundFont& f) {
  std::vector<uint8_t> info;
  for (const InfoChunk& c : f.info) {
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    chunk(info, id, c.data);
  }
  std::vector<uint8_t> sdta;
  // smpl is always written, even when empty; sm24 only when there is one.
  chunk(sdta, "smpl", f.smpl);
  if (!f.sm24.empty()) chunk(sdta, "sm24", f.sm24);

  std::vector<uint8_t> pdta;
  // The pdta chunks are written in the order readPresetData's kIds lists them: phdr, pbag, pmod,
  // pgen, inst, ibag, imod, igen, shdr.
  chunk(pdta, "phdr",
        recordBytes(f.presets.headers, [](std::vector<uint8_t>& o, const PresetHeader& h) {
          putBytes(o, h.name.data(), h.name.size());
          put16(o, h.program);
          put16(o, h.bank);
          put16(o, h.bag);
          put32(o, h.library);
          put32(o, h.genre);
          put32(o, h.morphology);
        }));
  static const char* const kPreset[] = {"pbag", "pmod", "pgen"};
  static const char* const kInstrument[] = {"ibag", "imod", "igen"};
  putLayer(pdta, f.presets, kPreset);
  chunk(pdta, "inst",
        recordBytes(f.instruments.headers, [](std::vector<uint8_t>& o, const InstrumentHeader& h) {
          putBytes(o, h.name.data(), h.name.size());
          put16(o, h.bag);
        }));
  putLayer(pdta, f.instruments, kInstrument);
  chunk(pdta, "shdr", recordBytes(f.samples, [](std::vector<uint8_t>& o, const SampleHeader& s) {
          putBytes(o, s.name.data(), s.name.size());
          for (uint32_t v : {s.start, s.end, s.loopStart, s.loopEnd, s.rate}) put32(o, v);
          o.push_back(s.pitch);
          o.push_back(static_cast<uint8_t>(s.correction));
          put16(o, s.link);
          put16(o, s.type);
        }));

  std::vector<uint8_t> body;
  putBytes(body, "sfbk", 4);
  chunk(body, "LIST", listBody("INFO", info));
  chunk(body, "LIST", listBody("sdta", sdta));
  chunk(body, "LIST", listBody("pdta", pdta));
  std::vector<uint8_t> out;
  // The RIFF size covers "sfbk" and the three LIST chunks.
  chunk(out, "RIFF", body);
  return out;
}

// Text of the first chunk with this id, up to its first NUL; an absent field gives an empty
// string.
std::string infoText(const SoundFont& font, const char* id) {
  for (const InfoChunk& c : font.info)
    if (std::memcmp(c.id.data(), id, 4) == 0) {
      return std::string(c.data.begin(), std::find(c.data.begin(), c.data.end(), 0));
    }
  return {};
}

void setInfoText(SoundFont& font, const char* id, const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  // Text fields take an even number of bytes, padded with NULs.
  if (data.size() & 1) data.push_back(0);
  // The first chunk with this id is replaced in place, keeping its position; a new field is
  // appended after all the others.
  for (InfoChunk& c : font.info)
    if (std::memcmp(c.id.data(), id, 4) == 0) {
      c.data = std::move(data);
      return;
    }
  InfoChunk c;
  std::memcpy(c.id.data(), id, 4);
  c.data = std::move(data);
  font.info.push_back(std::move(c));
}

}  // namespace sf2
