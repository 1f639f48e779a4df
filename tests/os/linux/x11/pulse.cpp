/*
 * Runs and watches the sound side of a test: PulseServer starts a private pulseaudio with a null
 * sink "morofin" in a temporary folder, or takes over an outside pulse server named by environment
 * variables. Monitor records that sink's monitor with parec into a locked float buffer filled by a
 * reader thread, and maps frames to monotonic-clock times so tests can locate sounds by level or
 * by correlation. The rest are helpers: a mono WAV reader, a pixel scan that finds the two
 * creatures in the game window, a Chaser that steers with arrow keys from that scan, and a writer
 * for a short MIDI loop.
 */
#include "tests/os/linux/x11/pulse.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <queue>
#include <sstream>

namespace fs = std::filesystem;

namespace xdriver {
namespace {

// Seconds since the clock's epoch as a double, so frame times can be computed in floating point.
double seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Walks the ':'-separated PATH entries; an unset PATH yields no entries and so false.
bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::istringstream in(path ? path : "");
  for (std::string d; std::getline(in, d, ':');)
    if (::access((d + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

PulseServer::PulseServer() {
  const char* other = std::getenv("MOROFIN_TEST_SOUND_SERVER");
  const char* otherPid = std::getenv("MOROFIN_TEST_SOUND_SERVER_PID");
  // An empty value counts as unset. The outside server is not ours, so the destructor leaves it
  // running unless launch() restarted it.
  if (other && *other) {
    address_ = other;
    ours_ = false;
    pid_ = otherPid ? std::atoi(otherPid) : 0;
    // The address is still kept, but ok() stays false because pid_ is 0.
    if (pid_ <= 0) why_ = "MOROFIN_TEST_SOUND_SERVER_PID is not set";
    return;
  }
  if (!onPath("pulseaudio") || !onPath("parec") || !onPath("pacat") || !onPath("pactl")) {
    why_ =
        "pulseaudio, parec, pacat or pactl is not installed (tools/install-deps.sh installs them)";
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "morofin-pulse-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    why_ = "mkdtemp";
    return;
  }
  dir_ = tmpl;
  // The socket that launch() asks pulseaudio to create inside the private folder.
  address_ = "unix:" + dir_ + "/native";
  launch();
}

// For our own daemon, the child sends stdout and stderr to the log and points XDG_RUNTIME_DIR and
// HOME at the private folder. The parent polls up to 100 times at 50 ms, about 5 s, for the server
// to answer.
bool PulseServer::launch() {
  if (!ours_) return launchPipewirePulse();
  const std::string log = dir_ + "/log", socket = dir_ + "/native";
  pid_ = ::fork();
  if (pid_ == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("HOME", dir_.c_str(), 1);
    const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    // As root (CI) the daemon only warns that it is meant for one user's session: this is one.
    ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
             "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
             "-L", "module-null-sink sink_name=morofin rate=44100", "-L", native.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string probe = "pactl -s " + address() + " info >/dev/null 2>&1";
  for (int i = 0; i < 100; ++i) {
    // The socket file is checked first so that pactl is not spawned before there is anything to
    // connect to.
    if (fs::exists(socket) && std::system(probe.c_str()) == 0) return true;
    // The daemon already exited, so waiting longer is pointless; its log explains why.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream f(log);
  // A '\0' delimiter reads the whole log as one string.
  std::getline(f, why_, '\0');
  why_ = "pulseaudio did not start: " + why_;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // pid_ -1 makes ok() false.
  pid_ = -1;
  return false;
}

// PipeWire's pulse server started again beside the PipeWire that tools/with-pipewire.sh runs (its
// environment is ours), with the null sink made anew: it went with the server that made it.
bool PulseServer::launchPipewirePulse() {
  // restarted_ makes crash() and the destructor reap and end this server. It waits up to 10 s for
  // the server to answer, loads the null sink, then waits up to 10 s more for it to become the
  // default sink.
  pid_ = ::fork();
  if (pid_ == 0) {
    int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execlp("pipewire-pulse", "pipewire-pulse", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  restarted_ = true;
  const std::string pactl = "pactl -s " + address() + " ";
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    up = std::system((pactl + "info >/dev/null 2>&1").c_str()) == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!up ||
      std::system((pactl + "load-module module-null-sink sink_name=morofin rate=44100 >/dev/null")
                      .c_str()) != 0)
    return why_ = "pipewire-pulse did not start again", false;
  for (int i = 0; i < 200; ++i) {
    if (std::system((pactl + "info 2>/dev/null | grep -q '^Default Sink: morofin$'").c_str()) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return why_ = "the null sink is not the default", false;
}

// Only kills and reaps; pid_ 0 leaves ok() false until launch() is called. A server that is not
// our child cannot be reaped, so its /proc stat is polled, up to 200 times at 10 ms, until it
// reads as a zombie or is gone.
void PulseServer::crash() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  if (ours_ || restarted_) {
    ::waitpid(pid_, nullptr, 0);
  } else {
    // Another's child: gone once it is a zombie.
    for (int i = 0; i < 200; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
      std::string text;
      std::getline(stat, text);
      // The state letter sits two characters after the last ')', past the command name, which may
      // itself hold ')'. An unreadable file gives npos and ends the wait.
      const size_t close = text.rfind(')');
      if (close == std::string::npos || text.compare(close + 2, 1, "Z") == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  pid_ = 0;
}

// Only a server started here is terminated; an outside one is left running.
PulseServer::~PulseServer() {
  if (pid_ > 0 && (ours_ || restarted_)) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::vector<std::string> PulseServer::env() const {
  return {"PULSE_SERVER=" + address(), "SDL_AUDIODRIVER=pulseaudio"};
}

// Splits `pactl list sink-inputs` output into blocks at each "Sink Input #" and counts blocks
// carrying this process id and "Corked: no". Returns -1 when pactl cannot be started.
int PulseServer::streams(pid_t of) const {
  const std::string cmd = "pactl -s " + address() + " list sink-inputs 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  for (int c; (c = std::fgetc(p)) != EOF;) text += static_cast<char>(c);
  ::pclose(p);
  int playing = 0;
  const std::string owner = "application.process.id = \"" + std::to_string(of) + "\"";
  for (size_t at = 0; (at = text.find("Sink Input #", at)) != std::string::npos; ++at) {
    // For the last block, find returns npos, so substr runs to the end of the text.
    const std::string one = text.substr(at, text.find("Sink Input #", at + 1) - at);
    playing += one.find(owner) != std::string::npos && one.find("Corked: no") != std::string::npos;
  }
  return playing;
}

// Sums the first schedstat field of every thread, in nanoseconds on the CPU. A process that is
// gone yields no threads and 0.
double cpuSeconds(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(task.path() / "schedstat");
    double run = 0;
    if (f >> run) ns += run;
  }
  return ns / 1e9;
}

double PulseServer::cpuSeconds() const {
  return xdriver::cpuSeconds(pid_);
}

// Does nothing when the server is down or the pipe fails, so ok() stays false.
Monitor::Monitor(const PulseServer& server) {
  int pipeFd[2];
  if (!server.ok() || ::pipe(pipeFd) != 0) return;
  const std::string address = server.address();
  // A null sink with nothing playing hands its monitor little or nothing; a stream of silence
  // keeps it rendering in real time, so every recorded frame has its moment.
  filler_ = ::fork();
  if (filler_ == 0) {
    int zero = ::open("/dev/zero", O_RDONLY);
    ::dup2(zero, 0);
    ::execlp("pacat", "pacat", "-s", address.c_str(), "-d", "morofin", "--raw", "--format=s16le",
             "--rate=44100", "--channels=2", "--latency-msec=20",
             "--client-name=morofin-test-silence", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // pipe() came before both forks, so the filler also holds the write end.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipeFd[1], 1);
    ::close(pipeFd[0]);
    ::execlp("parec", "parec", "-s", address.c_str(), "-d", "morofin.monitor", "--format=float32le",
             "--rate=44100", "--channels=2", "--latency-msec=2", "--raw",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFd[1]);
  fd_ = pipeFd[0];
  reader_ = std::thread([this] { read(); });
  // An idle null sink sleeps for up to two seconds before it takes up new streams: wait until
  // the recording runs in real time.
  const auto begin = Clock::now();
  int64_t seen = -1;
  // Ready once 20 consecutive 10 ms polls each saw the frame count grow (about 200 ms of steady
  // flow), or after 6 s.
  for (int steady = 0; steady < 20 && Clock::now() - begin < std::chrono::seconds(6);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t n = frames();
    // The first poll only records a count, since seen starts at -1.
    steady = n > seen && seen >= 0 ? steady + 1 : 0;
    seen = n;
  }
  // A sink that has just woken may hand over a long block at once, ahead of its time: the clock
  // is set from what comes once it runs steadily.
  std::lock_guard lk(m_);
  // Set under the lock because the reader thread updates t0_ too. Times are meaningful only after
  // a later read sets it.
  t0_ = 1e300;
}

// Both children must end before the join: each holds the pipe's write end, and read() sees end of
// file only once every write end is closed.
Monitor::~Monitor() {
  for (pid_t p : {pid_, filler_}) {
    if (p <= 0) continue;
    ::kill(p, SIGTERM);
    ::waitpid(p, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) ::close(fd_);
  // To look at a failure: the recording as raw float stereo, and when its first frame was heard.
  if (const char* dump = std::getenv("MOROFIN_MONITOR_DUMP")) {
    std::ofstream(std::string(dump) + ".raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples_.data()),
               static_cast<std::streamsize>(samples_.size() * sizeof(float)));
    std::ofstream(std::string(dump) + ".t0") << std::fixed << t0_ << "\n";
  }
}

// Reads in 16 KiB chunks and keeps only whole 8-byte stereo frames, holding the remainder for the
// next read. Each read is stamped after it returns, so frame k was heard no later than now -
// total/kRate + k/kRate.
void Monitor::read() {
  std::vector<char> buf(1 << 14);
  std::string partial;
  for (;;) {
    const ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n <= 0) return;
    const double now = seconds(Clock::now());
    partial.append(buf.data(), static_cast<size_t>(n));
    // For example, 13 buffered bytes give one frame of 8, leaving 5.
    const size_t whole = partial.size() / 8 * 8;
    std::lock_guard lk(m_);
    const size_t at = samples_.size();
    samples_.resize(at + whole / 4);
    std::memcpy(samples_.data() + at, partial.data(), whole);
    partial.erase(0, whole);
    // With 44100 frames in total at now = 100.0, the bound is 99.0; the minimum keeps the earliest
    // bound seen.
    t0_ = std::min(t0_, now - static_cast<double>(samples_.size() / 2) / kRate);
  }
}

int64_t Monitor::frames() {
  std::lock_guard lk(m_);
  return static_cast<int64_t>(samples_.size() / 2);
}

// For frame 22050, the time is t0_ + 0.5 s.
Clock::time_point Monitor::timeOf(int64_t frame) {
  std::lock_guard lk(m_);
  const double t = t0_ + static_cast<double>(frame) / kRate;
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)));
}

int64_t Monitor::frameAt(Clock::time_point t) {
  std::lock_guard lk(m_);
  return std::llround((seconds(t) - t0_) * kRate);
}

// Clamps the range to the recorded frames; an empty range gives 0.
double Monitor::rms(int64_t from, int64_t n) {
  std::lock_guard lk(m_);
  const int64_t total = static_cast<int64_t>(samples_.size() / 2);
  from = std::max<int64_t>(0, from);
  const int64_t to = std::min(total, from + n);
  double sum = 0;
  for (int64_t i = 2 * from; i < 2 * to; ++i) sum += double(samples_[i]) * samples_[i];
  return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0;
}

// 44100 / 1000 truncates to 44 frames per window.
int64_t Monitor::firstSound(int64_t from, int64_t within, double level) {
  constexpr int64_t kWindow = kRate / 1000;
  for (int64_t at = std::max<int64_t>(0, from); at < from + within; at += kWindow)
    if (rms(at, kWindow) > level) return at;
  return -1;
}

// Copies the mono mix under the lock so the slow search does not block the reader. The range is
// extended by the sound's length so a match starting near from + within still fits.
Monitor::Match Monitor::find(const std::vector<float>& sound, int64_t from, int64_t within) {
  Match best;
  if (sound.empty()) return best;
  std::vector<float> mono;
  {
    std::lock_guard lk(m_);
    const int64_t total = static_cast<int64_t>(samples_.size() / 2);
    from = std::max<int64_t>(0, from);
    const int64_t to = std::min<int64_t>(total, from + within + static_cast<int64_t>(sound.size()));
    for (int64_t i = from; i < to; ++i)
      mono.push_back(0.5f * (samples_[2 * i] + samples_[2 * i + 1]));
  }
  double soundEnergy = 0;
  for (float v : sound) soundEnergy += double(v) * v;
  const size_t n = sound.size();
  // A recording shorter than the sound, or a silent sound, gives at = -1.
  if (mono.size() < n || soundEnergy == 0) return best;
  // The recording's energy under the sound, kept up to date as the window slides.
  double energy = 0;
  for (size_t i = 0; i < n; ++i) energy += double(mono[i]) * mono[i];
  for (size_t lag = 0; lag + n <= mono.size(); ++lag) {
    if (lag > 0) {
      // Adds the sample entering the window and drops the one leaving, one step per lag instead of
      // a full sum.
      energy +=
          double(mono[lag + n - 1]) * mono[lag + n - 1] - double(mono[lag - 1]) * mono[lag - 1];
    }
    double dot = 0;
    for (size_t i = 0; i < n; ++i) dot += double(mono[lag + i]) * sound[i];
    const double score = energy > 0 ? dot / std::sqrt(energy * soundEnergy) : 0;
    // best starts at score 0, so only positive correlations are kept.
    if (score > best.score) best = {from + static_cast<int64_t>(lag), score};
  }
  return best;
}

// Walks RIFF chunks from byte 12 with little-endian reads. Samples are decoded only if a PCM,
// one-channel, 16-bit "fmt " chunk came before "data".
std::vector<float> readMonoWave(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return out;
  bool pcm16mono = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4), body = at + 8;
    // A chunk running past the file's end stops the scan with nothing read.
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16)
      pcm16mono = u16(body) == 1 && u16(body + 2) == 1 && u16(body + 14) == 16;
    if (id == "data" && pcm16mono) {
      for (size_t i = 0; i + 1 < size; i += 2)
        out.push_back(static_cast<float>(static_cast<int16_t>(u16(body + i))) / 32768.0f);
      return out;
    }
    // Chunks are padded to an even size.
    at = body + size + (size & 1);
  }
  return out;
}

namespace {

// Each channel must differ by at most 7.
bool near(xdriver::Rgb a, xdriver::Rgb b) {
  return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8;
}

}  // namespace

// Flood-fills 4-connected patches of the body colour within x 1..640 and y 1..320, summing each
// patch's coordinates. The grabbed window must be at least 641 by 321 pixels. A patch's centre is
// its sums over its size. The biggest must have at least 300 pixels and the second at least 20.
bool creatures(Desk& desk, Window g, int& wx, int& wy, int& zx, int& zy) {
  int w = 0, h = 0;
  const auto px = desk.grab(g, w, h);
  std::vector<char> seen(px.size(), 0);
  struct Patch {
    int size;
    long sx, sy;
  };
  std::vector<Patch> found;
  for (int y = 1; y <= 320; ++y)
    for (int x = 1; x <= 640; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (seen[i] || !near(px[i], {128, 255, 255})) continue;
      Patch p{0, 0, 0};
      std::queue<std::pair<int, int>> q;
      q.push({x, y});
      seen[i] = 1;
      while (!q.empty()) {
        auto [cx, cy] = q.front();
        q.pop();
        ++p.size, p.sx += cx, p.sy += cy;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          const size_t j = static_cast<size_t>(ny) * w + nx;
          if (nx < 1 || ny < 1 || nx > 640 || ny > 320 || seen[j] || !near(px[j], {128, 255, 255}))
            continue;
          seen[j] = 1;
          q.push({nx, ny});
        }
      }
      found.push_back(p);
    }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.size > b.size; });
  if (found.size() < 2 || found[0].size < 300 || found[1].size < 20) return false;
  wx = found[0].sx / found[0].size, wy = found[0].sy / found[0].size;
  zx = found[1].sx / found[1].size, zy = found[1].sy / found[1].size;
  return true;
}

// quarters * 480 - 96 is written as two 7-bit groups, the first flagged with 0x80. For quarters =
// 8, 3744 gives 0x9D then 0x20. It fits only while the value stays below 16384, so quarters can be
// at most 34.
void writeLoopTune(const std::string& path, int quarters) {
  const std::string track = std::string("\x00\xC0\x00\x00\x90\x48\x64\x60\x80\x48\x00", 11) +
                            std::string(1, static_cast<char>(0x80 | ((quarters * 480 - 96) >> 7))) +
                            std::string(1, static_cast<char>((quarters * 480 - 96) & 0x7F)) +
                            std::string("\xFF\x2F\x00", 3);
  std::string head("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk\0\0\0", 21);
  // The track length is one byte; the 16-byte track fits.
  head += static_cast<char>(track.size());
  std::ofstream(path, std::ios::binary) << head << track;
}

Chaser::~Chaser() {
  for (auto& [key, down] : held_)
    if (down) desk_.key(key.c_str(), false);
}

void Chaser::want(const char* key, bool down) {
  // held_[key] starts false, so a first want(key, false) sends nothing.
  if (held_[key] != down) desk_.key(key, down);
  held_[key] = down;
}

void Chaser::step() {
  int wx, wy, zx, zy;
  // When the creatures cannot be seen, the keys stay as they were.
  if (!creatures(desk_, game_, wx, wy, zx, zy)) return;
  // A dead zone of 3 pixels per axis keeps the wobo from jittering around the zeka.
  want("Left", zx - wx < -3);
  want("Right", zx - wx > 3);
  want("Up", zy - wy < -3);
  want("Down", zy - wy > 3);
}

}  // namespace xdriver
