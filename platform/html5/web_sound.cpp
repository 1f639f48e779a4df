#include "platform/html5/web_sound.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/html5/silent_media.h"
#include "platform/midi.h"
#include "platform/sequencer.h"

// clang-format off
// The page's sound (web/sound/morofin-sound.js): -1 for a page that will never sound, 0 while the
// audio clock does not run (before the player's first click or key, or in a hidden tab), 1 when
// it runs and the synthesizer has answered.
EM_JS(int, morofin_sound_state, (), {
  var s = Module.morofinSound;
  return s ? s.state() : -1;
});
EM_JS(int, morofin_sound_script, (), { return Module.morofinSound ? 1 : 0; });
EM_JS(int, morofin_sound_rate, (), { return Module.morofinSound.rate(); });
// The audio clock, in frames: the first frame the audio thread has not rendered yet.
EM_JS(double, morofin_sound_frame, (), { return Module.morofinSound.frame(); });
// Pairs of (frame, message) for the synthesizer, in order.
EM_JS(void, morofin_sound_send, (const double* list, int pairs), {
  Module.morofinSound.send(HEAPF64.slice(list >> 3, (list >> 3) + 2 * pairs));
});
// 1 when the wave plays, 0 when the page could not fetch or decode it.
EM_JS(int, morofin_sound_wave, (const char* path), {
  return Module.morofinSound.wave(UTF8ToString(path));
});
// clang-format on

namespace platform::html5 {
namespace {

// What the page's synthesizer takes besides channel messages (web/sound/morofin-sound-worklet.js):
// everything not yet taken from this frame on is dropped and the sound stops at once, or the
// notes are let go (with or without dropping what follows).
constexpr double kCutAndSilence = -1;
constexpr double kNotesOff = -2;
constexpr double kCutAndNotesOff = -3;

double messageOf(const MidiEvent& e) {
  return e.status | (e.data1 << 8) | (e.data2 << 16);
}

// The sequencer's synthesizer here: messages stamped with the audio frame they are due at, sent
// in one batch when the sequencer has gone as far ahead as it should.
class Stamped : public SynthTarget {
 public:
  void send(const MidiEvent& e) override { add(messageOf(e)); }
  void render(float*, int frames) override { at += frames; }
  void allNotesOff() override { add(kNotesOff); }
  void allSoundsOff() override { add(kCutAndSilence); }
  void add(double message, std::optional<int64_t> frame = {}) {
    batch_.push_back(static_cast<double>(frame.value_or(at)));
    batch_.push_back(message);
  }
  void flush() {
    if (batch_.empty()) return;
    morofin_sound_send(batch_.data(), static_cast<int>(batch_.size() / 2));
    batch_.clear();
  }
  int64_t at = 0;  // the audio frame the sequencer has reached

 private:
  std::vector<double> batch_;
};

class WebTune;

class WebSound : public MediaBackend {
 public:
  explicit WebSound(int rate)
      : rate_(rate),
        ahead_(int64_t{rate} * 80 / 1000),
        startLead_(int64_t{rate} * 15 / 1000),
        cutLead_(int64_t{rate} * 3 / 1000) {}
  ~WebSound() override;

  std::unique_ptr<MidiDevice> openSequencer(const std::string& path, std::string& why) override;
  bool playWave(const std::string& path) override {
    if (morofin_sound_state() < 0) return false;
    return morofin_sound_wave(path.c_str()) != 0;
  }
  // A page that will never sound says so itself, once.
  bool silent() const override { return morofin_sound_state() < 0; }

  // A hidden or frozen page holds the game still, and the music with it: what is not heard yet is
  // taken back, as on a pause, and the tune goes on from there when the page is back.
  void hold(bool on);

  int rate() const { return rate_; }
  int64_t now() const { return static_cast<int64_t>(morofin_sound_frame()); }
  bool running() const { return morofin_sound_state() > 0; }
  Stamped& out() { return out_; }

  // Sends what the tune that plays has due up to a little ahead of the audio clock; called from
  // a timer while a tune plays, and whenever the game asks about a tune.
  void pump();
  void sounding(WebTune* t);
  void gone(WebTune* t) {
    if (sounding_ == t) sounding_ = nullptr;
  }

  const int rate_;
  const int64_t ahead_;      // how far ahead of the audio clock messages are sent
  const int64_t startLead_;  // how far ahead a tune starts, for its first messages to arrive
  const int64_t cutLead_;    // how far ahead a cut is placed, for the message to arrive

 private:
  void quiet() {
    if (timer_) emscripten_clear_interval(timer_);
    timer_ = 0;
  }
  static void onTimer(void* self) { static_cast<WebSound*>(self)->pump(); }
  WebTune* sounding_ = nullptr;
  bool held_ = false;
  Stamped out_;
  long timer_ = 0;
};

// One tune. While it plays, its messages go out ahead of the audio clock: `anchor_` is the audio
// frame of the tune's frame 0, so the sequencer's position is an audio frame too. The loop check
// sees the tune stopped once all of it is sent, a little before its end is heard; a restart asked
// for then follows its last frame directly.
class WebTune : public MidiDevice {
 public:
  WebTune(WebSound& s, std::shared_ptr<const MidiSong> song)
      : s_(s), player_(std::move(song), s.rate()) {}
  ~WebTune() override {
    cut(kCutAndSilence);
    s_.gone(this);
  }

  void play() override {
    if (player_.state() == MidiPlayer::State::kPlaying) return;
    player_.play();
    if (player_.state() != MidiPlayer::State::kPlaying) return;
    s_.sounding(this);
    s_.pump();
  }
  void pause() override {
    player_.pause(nullptr);
    if (player_.state() == MidiPlayer::State::kPaused) cut(kCutAndSilence);
  }
  void stop() override {
    player_.stop(nullptr);
    cut(kCutAndSilence);
  }
  void seekToStart() override {
    if (anchor_ && player_.state() == MidiPlayer::State::kStopped &&
        player_.position() >= player_.endFrame()) {
      // Ended: all of it is sent, its last frames perhaps still to be heard. The notes are let go
      // at its end, where a restart begins.
      endsAt_ = frontier();
      s_.out().add(kNotesOff, *endsAt_);
      s_.out().flush();
      anchor_.reset();
    } else {
      cut(kCutAndNotesOff);
    }
    player_.seekToStart(nullptr);
  }
  std::string mode() override {
    s_.pump();
    return player_.modeText();
  }

  bool playing() const { return player_.state() == MidiPlayer::State::kPlaying; }

  // Sends what is due until the audio frame `until`.
  void schedule(int64_t until) {
    if (!playing()) return;
    // The page stood still longer than the messages sent ahead last (a debugger, a machine
    // asleep): the tune goes on from where it fell silent, as the game does.
    if (anchor_ && frontier() < s_.now()) cut(kCutAndSilence);
    if (!anchor_) {
      const int64_t start = std::max(endsAt_.value_or(0), s_.now() + s_.startLead_);
      anchor_ = start - player_.position();
      endsAt_.reset();
    }
    Stamped& out = s_.out();
    while (playing() && frontier() < until) {
      const int frames = static_cast<int>(std::min<int64_t>(until - frontier(), kChunk));
      out.at = frontier();
      player_.render(scratch_.data(), frames, &out);
    }
    out.flush();
  }

  // Stops what is not heard yet: the messages sent for the frames from a moment from now are
  // dropped, the sound is cut there (or its notes let go), and the sequencer goes back to that
  // moment, where it goes on when it plays again.
  void cut(double how) {
    endsAt_.reset();
    if (!anchor_) return;
    const int64_t at = std::max(s_.now() + s_.cutLead_, *anchor_);
    s_.out().add(how, at);
    s_.out().flush();
    if (frontier() > at) player_.stepBack(frontier() - at);
    anchor_.reset();
  }

 private:
  static constexpr int kChunk = 4096;
  int64_t frontier() const { return *anchor_ + player_.position(); }
  WebSound& s_;
  MidiPlayer player_;
  std::optional<int64_t> anchor_;
  std::optional<int64_t> endsAt_;  // the audio frame where the tune ended, for a restart to follow
  std::vector<float> scratch_ =
      std::vector<float>(2 * kChunk);  // never written: `Stamped` renders nothing
};

WebSound* g_sound = nullptr;

WebSound::~WebSound() {
  quiet();
  if (g_sound == this) g_sound = nullptr;
}

std::unique_ptr<MidiDevice> WebSound::openSequencer(const std::string& path, std::string& why) {
  if (morofin_sound_state() < 0) return why = "the page has no sound", nullptr;
  const ReadResult r = readSmallFile(path, 1 << 20);
  if (r.status != ReadResult::kOk) return why = r.error.empty() ? "unreadable" : r.error, nullptr;
  auto song = std::make_shared<MidiSong>();
  const auto* bytes = reinterpret_cast<const uint8_t*>(r.bytes.data());
  if (!parseMidi(bytes, r.bytes.size(), *song, why)) return nullptr;
  return std::make_unique<WebTune>(*this, std::move(song));
}

void WebSound::sounding(WebTune* t) {
  if (sounding_ && sounding_ != t) sounding_->cut(kCutAndSilence);
  sounding_ = t;
  if (!timer_) timer_ = emscripten_set_interval(onTimer, 20, this);
}

void WebSound::pump() {
  if (!sounding_ || !sounding_->playing()) return quiet();
  if (running() && !held_) sounding_->schedule(now() + ahead_);
}

void WebSound::hold(bool on) {
  if (held_ == on) return;
  held_ = on;
  if (on && sounding_ && sounding_->playing() && morofin_sound_state() >= 0)
    sounding_->cut(kCutAndSilence);
  if (!on) pump();
}

}  // namespace

std::unique_ptr<MediaBackend> pageSound() {
  // A page without our sound script (one of its own around the program) plays nothing.
  if (!morofin_sound_script()) return silentMedia();
  auto sound = std::make_unique<WebSound>(morofin_sound_rate());
  g_sound = sound.get();
  return sound;
}

}  // namespace platform::html5

// From the page (web/sound/morofin-sound.js): it is hidden or frozen (1), or back (0).
extern "C" EMSCRIPTEN_KEEPALIVE void morofin_sound_hold(int on) {
  if (platform::html5::g_sound) platform::html5::g_sound->hold(on != 0);
}
