// The soundfont the web page ships, as the build cuts it from the system's General MIDI soundfont
// (TimGM6mb): much smaller, loaded by FluidSynth, the licence beside it, and our four tunes coming
// out of the synthesizer the game drives sample for sample as with the full soundfont. And the
// cutting tool refusing broken soundfonts without leaving a file behind.
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/late_synth.h"
#include "platform/midi.h"
#include "platform/sdl/fluid_synth.h"
#include "platform/sequencer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
const fs::path kSource = MOROFIN_WEB_SOUNDFONT_SOURCE;
const fs::path kCut = MOROFIN_WEB_SOUNDFONT;
const fs::path kTimCopyright = "/usr/share/doc/timgm6mb-soundfont/copyright";

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::shared_ptr<platform::MidiSong> tune(const char* name) {
  const std::string bytes = slurp(fs::path(MOROFIN_BINARY_DIR) / "sound" / name);
  auto song = std::make_shared<platform::MidiSong>();
  std::string why;
  EXPECT_TRUE(
      platform::parseMidi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *song, why))
      << name << ": " << why;
  return song;
}

// A whole tune and a second after it, offline through our sequencer into the game's synthesizer.
std::vector<float> render(const fs::path& soundfont, std::shared_ptr<platform::MidiSong> song) {
  platform::sdl::Synthesizer synth;
  EXPECT_TRUE(synth.load(soundfont.string(), kRate));
  platform::MidiPlayer player(song, kRate);
  player.play();
  std::vector<float> out(2 * static_cast<size_t>(player.endFrame() + kRate + kBlock));
  for (size_t at = 0; at + 2 * kBlock <= out.size(); at += 2 * kBlock)
    player.render(out.data() + at, kBlock, &synth);
  return out;
}

class WebSoundfont : public testing::Test {
 protected:
  void SetUp() override {
    if (kSource.filename() != "TimGM6mb.sf2" || !fs::is_regular_file(kSource))
      GTEST_SKIP() << "TimGM6mb is not installed (Debian's timgm6mb-soundfont): the build cut "
                   << (kSource.empty() ? "no soundfont" : kSource.string());
  }
};

TEST_F(WebSoundfont, IsMuchSmallerAndPlaysOurTunesAsTheFullSoundfontDoes) {
  const auto full = fs::file_size(kSource), cut = fs::file_size(kCut);
  std::printf("soundfont: full %ju bytes, cut %ju bytes (%.1f %%)\n", uintmax_t(full),
              uintmax_t(cut), 100.0 * double(cut) / double(full));
  EXPECT_LT(cut, full / 3);

  // FluidSynth finds in it every preset the tunes select, and nothing more.
  fluid_settings_t* settings = new_fluid_settings();
  fluid_synth_t* synth = new_fluid_synth(settings);
  const int id = fluid_synth_sfload(synth, kCut.c_str(), 0);
  ASSERT_NE(id, FLUID_FAILED);
  fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(synth, id);
  std::vector<std::pair<int, int>> selected;
  for (const char* t : {"bgm_e.mid", "bgm_n.mid", "bgm_h.mid", "bgm_d.mid"})
    for (const auto& p : platform::presetsOf(*tune(t)))
      if (std::find(selected.begin(), selected.end(), p) == selected.end()) selected.push_back(p);
  for (const auto& [bank, program] : selected)
    EXPECT_NE(fluid_sfont_get_preset(sfont, bank, program), nullptr) << bank << ":" << program;
  int presets = 0;
  fluid_sfont_iteration_start(sfont);
  while (fluid_sfont_iteration_next(sfont)) ++presets;
  EXPECT_EQ(presets, static_cast<int>(selected.size()));
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);

  // Exactly the same samples: the cut keeps every point, generator and modulator the notes use,
  // and FluidSynth renders them deterministically (no dither on float output, no chorus or
  // reverb), so no tolerance is needed.
  for (const char* t : {"bgm_e.mid", "bgm_n.mid", "bgm_h.mid", "bgm_d.mid"}) {
    SCOPED_TRACE(t);
    const auto song = tune(t);
    const std::vector<float> a = render(kSource, song), b = render(kCut, song);
    ASSERT_EQ(a.size(), b.size());
    double sum = 0, worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      sum += double(a[i]) * a[i];
      worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
    }
    EXPECT_GT(std::sqrt(sum / double(a.size())), 0.01) << "the tune is silent";
    EXPECT_EQ(worst, 0.0);
  }
}

TEST_F(WebSoundfont, SaysBesideItWhereItComesFromAndUnderWhatLicence) {
  const std::string licence = slurp(kCut.string() + ".LICENSE.txt");
  EXPECT_NE(licence.find("\"TimGM6mb1.sf2\" (TimGM6mb.sf2)"), std::string::npos) << licence;
  EXPECT_NE(licence.find("128:000 Standard"), std::string::npos);
  if (fs::is_regular_file(kTimCopyright)) {
    EXPECT_NE(licence.find(slurp(kTimCopyright)), std::string::npos);
  }
  if (fs::is_regular_file("/usr/share/common-licenses/GPL-2")) {
    EXPECT_NE(licence.find("GNU GENERAL PUBLIC LICENSE\n                       Version 2"),
              std::string::npos);
  }
}

struct Outcome {
  int status;
  std::string said;
};

Outcome cutWith(const fs::path& in, const fs::path& out, const std::string& tunes) {
  const fs::path err = out.string() + ".err";
  const std::string command = "'" MOROFIN_CUT_SOUNDFONT "' '" + in.string() + "' '" + out.string() +
                              "' " + tunes + " >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err)};
}

void put(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

TEST_F(WebSoundfont, BrokenSoundfontsAreRefusedAndNothingIsWritten) {
  const std::string good = slurp(kSource);
  const std::string tunes = "'" MOROFIN_BINARY_DIR "/sound/bgm_e.mid'";
  // The first instrument generator (41) of the preset zones, stepping over pgen's 4-byte records.
  // The chunks are found from the end: pdta comes after the sample data, whose bytes could hold
  // anything.
  const auto firstInstrumentGen = [&](const std::string& b) {
    size_t at = b.rfind("pgen") + 8;
    while (b[at] != 41 || b[at + 1] != 0) at += 4;
    return at;
  };
  struct Case {
    const char* what;
    std::string (*make)(const std::string&, size_t);
    const char* said;
  };
  const Case cases[] = {
      {"cut short", [](const std::string& b, size_t) { return b.substr(0, b.size() / 2); },
       "truncated"},
      {"wrong magic", [](const std::string& b, size_t) { return "RIFX" + b.substr(4); },
       "not a RIFF file"},
      {"an instrument out of range",
       [](const std::string& b, size_t gen) {
         std::string c = b;
         put(c, gen, 0xFFFF0000u | 41);
         return c;
       },
       "instrument 65535 out of range"},
      {"a sample past the data",
       [](const std::string& b, size_t) {
         std::string c = b;
         put(c, b.rfind("shdr") + 8 + 24, 0xFFFFFFF0u);
         return c;
       },
       "outside the sample data"},
  };
  const fs::path dir =
      fs::temp_directory_path() / ("morofin_soundfont_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const size_t gen = firstInstrumentGen(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path in = dir / "broken.sf2", out = dir / "out.sf2";
    std::ofstream(in, std::ios::binary) << c.make(good, gen);
    const Outcome o = cutWith(in, out, tunes);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
    EXPECT_NE(o.said.find("broken.sf2: "), std::string::npos) << o.said;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    EXPECT_FALSE(fs::exists(out.string() + ".LICENSE.txt"));
  }
  // A tune that is not MIDI is refused too.
  const Outcome o = cutWith(kSource, dir / "out.sf2", "'" + kSource.string() + "'");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.said.find("not a MIDI file"), std::string::npos) << o.said;
  fs::remove_all(dir);
}

}  // namespace
