// Prints the messages the desktop's sequencer sends its synthesizer for one pass of a tune, one a
// line: the frame it is sent at (at the desktop's 44100 frames a second) and the message, as
// status | data1 << 8 | data2 << 16, or -2 where every note is let go. The browser tests compare
// what reached the page's synthesizer with this.
//   morofin_tune_messages tune.mid
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi.h"
#include "platform/sequencer.h"

namespace {

constexpr int kRate = 44100;

class Recorder : public platform::SynthTarget {
 public:
  void send(const platform::MidiEvent& e) override {
    std::printf("%lld %d\n", static_cast<long long>(at_), e.status | e.data1 << 8 | e.data2 << 16);
  }
  void render(float*, int frames) override { at_ += frames; }
  void allNotesOff() override { std::printf("%lld -2\n", static_cast<long long>(at_)); }
  void allSoundsOff() override { std::printf("%lld -1\n", static_cast<long long>(at_)); }

 private:
  long long at_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morofin_tune_messages tune.mid\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
  auto song = std::make_shared<platform::MidiSong>();
  std::string why;
  if (!f.is_open() || !platform::parseMidi(bytes.data(), bytes.size(), *song, why)) {
    std::fprintf(stderr, "morofin_tune_messages: cannot read %s: %s\n", argv[1],
                 why.empty() ? "no such file" : why.c_str());
    return 1;
  }
  platform::MidiPlayer player(song, kRate);
  Recorder synth;
  std::vector<float> scratch(2 * 4096);
  player.play();
  while (player.state() == platform::MidiPlayer::State::kPlaying)
    player.render(scratch.data(), 4096, &synth);
  return 0;
}
