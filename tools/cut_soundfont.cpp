// Cuts a General MIDI soundfont down to what some tunes play, for a page that must load fast:
//
//   morofin_cut_soundfont [--copyright FILE]... <in.sf2> <out.sf2> <tune.mid>...
//
// Keeps the presets the tunes select (as the game's sequencer plays them into FluidSynth, with
// FluidSynth's fallbacks), their instruments and samples, and writes <out.sf2>.LICENSE.txt beside
// it: what it was cut from, the soundfont's own copyright and comment fields, and the text of each
// --copyright file (a distribution's copyright file, the licence's full text). Anything unreadable
// is refused with a message and exit status 1, and nothing is written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/late_synth.h"
#include "platform/midi.h"
#include "tools/soundfont.h"
#include "tools/soundfont_cut.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "morofin_cut_soundfont";
// The format's limit for the comment field, its NUL included.
constexpr size_t kMaxComment = 65536;

struct Failure {
  std::string what;
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw Failure{path + ": cannot be opened"};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw Failure{path + ": cannot be read"};
  return bytes;
}

// Written under a temporary name and renamed, so that a run that fails leaves no half file a build
// would take for done.
void writeFile(const fs::path& path, const void* data, size_t size) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f.flush()) throw Failure{part.string() + ": cannot be written"};
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) throw Failure{path.string() + ": cannot be written (" + ec.message() + ")"};
}

std::string presetLine(const sf2::SoundFont& f, sf2::PresetId id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d:%03d", id.first, id.second);
  for (size_t i = 0; i < f.presets.count(); ++i)
    if (f.presets.headers[i].bank == id.first && f.presets.headers[i].program == id.second)
      return std::string(buf) + " " + sf2::nameOf(f.presets.headers[i].name);
  return buf;
}

// The presets the tunes select, in the order first met.
std::vector<sf2::PresetId> selectedBy(const std::vector<std::string>& tunes) {
  std::vector<sf2::PresetId> out;
  for (const std::string& path : tunes) {
    const std::vector<uint8_t> bytes = readFile(path);
    platform::MidiSong song;
    std::string why;
    if (!platform::parseMidi(bytes.data(), bytes.size(), song, why))
      throw Failure{path + ": not a MIDI file we can read: " + why};
    for (const auto& p : platform::presetsOf(song))
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

std::string licenceText(const sf2::SoundFont& from, const sf2::SoundFont& to, const fs::path& in,
                        const fs::path& out, const std::vector<std::string>& keptLines,
                        const std::vector<std::string>& copyrightFiles) {
  std::ostringstream t;
  t << out.filename().string() << " is cut from the soundfont \"" << sf2::infoText(from, "INAM")
    << "\" (" << in.filename().string() << ") by " << kTool << ", for morofin's music.\n"
    << "It keeps " << to.presets.count() << " of its " << from.presets.count() << " presets, "
    << to.instruments.count() << " of its " << from.instruments.count() << " instruments and "
    << to.sampleCount() << " of its " << from.sampleCount()
    << " samples, unchanged; nothing else is added:\n";
  for (const std::string& l : keptLines) t << "  " << l << "\n";
  t << "It is a copy of part of that soundfont and is distributed under that soundfont's terms.\n\n"
    << "What the soundfont says of itself (its INFO fields):\n"
    << "  name: " << sf2::infoText(from, "INAM") << "\n"
    << "  copyright: "
    << (sf2::infoText(from, "ICOP").empty() ? "(none stated)" : sf2::infoText(from, "ICOP"))
    << "\n";
  const std::string comment = sf2::infoText(from, "ICMT");
  if (!comment.empty()) t << "  comment: " << comment << "\n";
  if (copyrightFiles.empty())
    t << "\nNo copyright file was given with it: the above is all that is known here of its "
         "terms.\n";
  for (const std::string& c : copyrightFiles) {
    const std::vector<uint8_t> text = readFile(c);
    t << "\n==== " << c << " ====\n\n" << std::string(text.begin(), text.end());
    if (!text.empty() && text.back() != '\n') t << "\n";
  }
  return t.str();
}

// The comment says where the cut came from; the soundfont's own comment stays first.
void markCut(sf2::SoundFont& to, const sf2::SoundFont& from, const fs::path& in,
             const std::vector<std::string>& keptLines) {
  std::string note = "Cut for morofin by " + std::string(kTool) + " from \"" +
                     sf2::infoText(from, "INAM") + "\" (" + in.filename().string() +
                     "), keeping the presets its tunes play:";
  for (const std::string& l : keptLines) note += "\n" + l;
  std::string comment = sf2::infoText(from, "ICMT");
  const size_t room = kMaxComment - 1 - std::min(note.size(), kMaxComment - 1);
  comment = comment.empty() ? note : comment.substr(0, room > 2 ? room - 2 : 0) + "\n\n" + note;
  sf2::setInfoText(to, "ICMT", comment.substr(0, kMaxComment - 1));
  // The software field reads "made with:last edited with".
  const std::string made = sf2::infoText(from, "ISFT");
  sf2::setInfoText(to, "ISFT", made.substr(0, made.find(':')) + ":" + kTool);
}

int run(const std::vector<std::string>& args) {
  std::vector<std::string> copyrightFiles, files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--copyright" && i + 1 < args.size()) {
      copyrightFiles.push_back(args[++i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() < 3) {
    std::fprintf(stderr, "usage: %s [--copyright FILE]... <in.sf2> <out.sf2> <tune.mid>...\n",
                 kTool);
    return 2;
  }
  const fs::path in = files[0], out = files[1];
  const std::vector<std::string> tunes(files.begin() + 2, files.end());

  const std::vector<uint8_t> bytes = readFile(in.string());
  sf2::SoundFont full;
  std::string why;
  if (!sf2::read(bytes.data(), bytes.size(), full, why)) throw Failure{in.string() + ": " + why};
  std::vector<std::string> notes;
  const auto keep = sf2::presetsToKeep(full, selectedBy(tunes), notes);
  for (const std::string& n : notes) std::fprintf(stderr, "%s: %s\n", kTool, n.c_str());

  sf2::SoundFont small = sf2::cut(full, keep);
  std::vector<std::string> keptLines;
  for (const auto& id : keep) keptLines.push_back(presetLine(full, id));
  markCut(small, full, in, keptLines);
  const std::string licence = licenceText(full, small, in, out, keptLines, copyrightFiles);
  const std::vector<uint8_t> written = sf2::write(small);
  writeFile(out, written.data(), written.size());
  writeFile(out.string() + ".LICENSE.txt", licence.data(), licence.size());

  std::printf(
      "%s: %zu of %zu presets, %zu of %zu instruments, %zu of %zu samples: %zu -> %zu bytes\n",
      out.filename().string().c_str(), small.presets.count(), full.presets.count(),
      small.instruments.count(), full.instruments.count(), small.sampleCount(), full.sampleCount(),
      bytes.size(), written.size());
  for (const std::string& l : keptLines) std::printf("  %s\n", l.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", kTool, f.what.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kTool, e.what());
  }
  return 1;
}
