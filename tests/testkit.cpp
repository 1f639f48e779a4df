/*
 * Sets up throwaway game folders and a scripted game runtime for tests. An AppFolder creates a
 * temporary app folder with placeholder tune and wave files. It also creates a separate
 * player-data folder, pointing the player-data variable at it for its lifetime. Game builds a
 * platform::Runtime over that folder, records media events into a log, and drives the title
 * screen's buttons and the game's ticks. The free helpers read files, dump bitmaps as PPM, and
 * decode what the screens show: digit pictures back into numbers, and timer intervals.
 */
#include "tests/testkit.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "screens/pictures.h"

namespace testkit {

namespace fs = std::filesystem;

// Tries up to 100 random six-character suffixes from a 36-symbol alphabet, and throws if none
// gives a new folder; the generator is seeded once and shared by every call.
fs::path makeTemporaryFolder(const std::string& prefix) {
  static std::mt19937_64 rng(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[rng() % 36];
    const fs::path p = fs::temp_directory_path() / fromUtf8(name);
    // create_directory is false when the folder was there already: someone else's.
    if (fs::create_directory(p)) return p;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// Copies the path's UTF-8 bytes unchanged into a plain std::string; fromUtf8 below does the
// reverse, so paths with non-ASCII names survive the round trip.
std::string utf8(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

fs::path fromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

AppFolder::AppFolder(const std::string& prefix) {
  path_ = makeTemporaryFolder(prefix);
  player_ = makeTemporaryFolder("morofin-player-");
  // Kept so that the destructor can put the variable back as it was before this folder existed.
  previousDataHome_ = variable(kPlayerDataVariable);
  setVariable(kPlayerDataVariable, utf8(player_));
  fs::create_directories(path_ / "sound");
  fs::create_directories(path_ / "data");
  // The same fixed 14 bytes go into each tune file; the wave files get only a four-byte tag.
  const std::string midi("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  for (const char* m : {"e", "n", "h", "d"}) write(std::string("sound/bgm_") + m + ".mid", midi);
  for (const char* w : {"get", "wait", "end"}) write(std::string("sound/") + w + ".wav", "RIFF");
}

// Errors are collected in ec rather than thrown, since a destructor must not throw.
AppFolder::~AppFolder() {
  std::error_code ec;
  // Write permission is restored first, so remove_all can still delete what a test may have made
  // read-only.
  fs::permissions(path_ / "data", fs::perms::owner_all, ec);
  fs::remove_all(path_, ec);
  fs::permissions(player_ / "morofin", fs::perms::owner_all, ec);
  fs::remove_all(player_, ec);
  setVariable(kPlayerDataVariable, previousDataHome_);
}

void AppFolder::write(const std::string& relative, const std::string& bytes) const {
  std::ofstream(path_ / relative, std::ios::binary) << bytes;
}

std::string AppFolder::read(const std::string& relative) const {
  return readFile(path_ / relative);
}

std::string readFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Game::Game(bool scriptedRandom) {
  rt = std::make_unique<platform::Runtime>(provider, rules::morofinProject());
  rt->setAppPath(folder.appPath());
  rt->media().setLog(&media);
  if (scriptedRandom) {
    auto r = std::make_unique<ScriptedRandom>();
    random = r.get();
    rt->setRandom(std::move(r));
  } else {
    // The same draws in every run, so that no test passes or fails by chance.
    rt->setRandom(std::make_unique<SeededRandom>(1));
  }
}

// Destroys the runtime in the body, before the provider, media log and folder it was handed go
// away.
Game::~Game() {
  rt.reset();
}

bool Game::click(int button) {
  auto& b = title().ctl<platform::CommandButton>("Command" + std::to_string(button));
  auto handler = b.onClick;
  bool ok = rt->dispatch(handler);
  rt->collect();
  return ok;
}

// Puts the clock at zero and the tick counter at 19, so that the one tick below can end the game
// with this score. Returns true only if the tick succeeds and the game is then over.
bool Game::endWith(int score) {
  st().score = score;
  st().zekaX = 600;  // far from the wobo: no catch in the last tick
  st().zekaY = 300;
  st().timeTens = 0;
  st().timeOnes = 0;
  st().tickCount = 19;
  return ticks(1) && over();
}

// Entries from index `from` onward: commands as "mci:text", others as "wave:path". A path starting
// with the app folder's path loses that prefix, so logs compare equal across runs whatever
// temporary folder was made.
std::vector<std::string> Game::mediaLog(size_t from) const {
  std::vector<std::string> out;
  const std::string root = folder.appPath();
  for (size_t i = from; i < media.size(); ++i) {
    const auto& e = media[i];
    if (e.kind == platform::MediaEvent::kCommand) {
      out.push_back("mci:" + e.text);
    } else {
      std::string p = e.text;
      if (p.rfind(root, 0) == 0) p = p.substr(root.size());
      out.push_back("wave:" + p);
    }
  }
  return out;
}

// Pixels are written as they are after a P6 header, so they must be width*height RGB triples for
// the file to be valid.
void writePpm(const platform::Bitmap& b, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << b.width << " " << b.height << "\n255\n";
  f.write(reinterpret_cast<const char*>(b.pixels.data()),
          static_cast<std::streamsize>(b.pixels.size()));
}

// Empty when MOROFIN_SNAPSHOTS is unset or empty; otherwise the folder is created if needed.
std::string snapshotDir() {
  const char* d = std::getenv("MOROFIN_SNAPSHOTS");
  if (!d || !*d) return {};
  fs::create_directories(d);
  return d;
}

// Reads two digit images, tens first, and matches each against the ten number pictures. For
// pictures 4 then 2 the value is 42; a picture matching none counts as -1.
int shown(Game& g, const char* display) {
  const auto& num = screens::pictures().num;
  int v = 0;
  for (int i = 0; i < 2; ++i) {
    const auto& p = g.game().ctl<platform::Image>(display, i).GetPicture();
    int d = -1;
    for (int k = 0; k < 10; ++k)
      if (p == num[k]) d = k;
    v = v * 10 + d;
  }
  return v;
}

int interval(Game& g, const char* timer) {
  return g.game().ctl<platform::Timer>(timer).Interval();
}

// Drops the Midi status queries, so that a comparison does not depend on how often the status was
// polled.
std::vector<std::string> commandsOnly(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l != "mci:status Midi mode") out.push_back(l);
  return out;
}

}  // namespace testkit
