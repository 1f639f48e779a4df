#pragma once

// What the tick benches of every system measure and print the same way: the game's tick periods
// beside a bare sleeper's in the same run, and the drift over a game.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/form.h"
#include "platform/provider.h"
#include "platform/runtime.h"
#include "rules/game_form.h"
#include "screens/title.h"

namespace bench {

// The steady clock in milliseconds.
double nowMs();

// The p-th fraction (0 to 1) of the values, sorted.
double percentile(std::vector<double> v, double p);

// The periods between successive times.
std::vector<double> periodsOf(const std::vector<double>& times);

// How far, in percent, the span from times[0] to times[n] is from n periods of 10 ms.
double driftPercent(const std::vector<double>& times, std::size_t n);

// The table: median, 99th and 1st percentile and maximum of the game's and the sleeper's periods.
void printPeriods(const std::vector<double>& game, const std::vector<double>& sleeper);

using FormMaker = std::function<std::unique_ptr<platform::Form>(platform::Runtime&)>;

template <class F>
FormMaker make() {
  return [](platform::Runtime& rt) { return std::make_unique<F>(rt); };
}

// A bare thread that wakes at absolute 10 ms deadlines, as a message loop with nothing else to
// do, for the machine's own stalls to be seen beside the game's. `makeWaiter` runs on that thread
// and gives the system's way to sleep until a deadline of nowMs().
class Sleeper {
 public:
  using Waiter = std::function<void(double deadlineMs)>;
  explicit Sleeper(std::function<Waiter()> makeWaiter) : makeWaiter_(std::move(makeWaiter)) {}
  void start();
  void join();
  // When it woke, in nowMs().
  std::vector<double> wakes;

 private:
  std::function<Waiter()> makeWaiter_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Ends the program with a message when the bench's provider could not open.
template <class P>
void mustHaveOpened(const P& provider, const char* bench) {
  if (provider.ok()) return;
  std::fprintf(stderr, "%s: %s\n", bench, provider.problem().c_str());
  std::exit(2);
}

// Presses and lets go of Space between two looks at the keys.
void tapSpace();

// The game with a bench's hands around each of its ticks.
class TickedGame : public rules::GameForm {
 public:
  using GameForm::GameForm;

 protected:
  // Runs for each tick; `tick` is the game's own.
  virtual void aroundTick(const std::function<void()>& tick) = 0;
  void bindEvents() override;
};

// A title that starts games of one mode by itself from its idle timer (the mode's button, 1 for
// the easiest to 4 for the quickest), `games` times, calling `starting` before each; then quits.
class AutoTitle : public screens::TitleForm {
 public:
  using TitleForm::TitleForm;
  static inline int mode = 1;
  static inline int games = 1;
  static inline std::function<void()> starting = [] {};

 protected:
  void bindEvents() override;

 private:
  static inline int started_ = 0;
};

// Runs the game on the provider with AutoTitle and the bench's own game form in place of the
// game's, its scores in a folder of the bench's own under the temporary folder, `beside` started
// with it and `done` called after it; the program's exit status.
int play(platform::Provider& provider, FormMaker game, const std::string& folder,
         const std::function<void()>& beside, const std::function<void()>& done);

}  // namespace bench
