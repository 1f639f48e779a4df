/*
 * Timing helpers for the tick benchmarks: steady-clock milliseconds, percentiles and drift over
 * recorded tick times, and a thread that wakes on 10 ms absolute deadlines as a yardstick.
 * TickedGame routes the game's tick through aroundTick. AutoTitle clicks a mode for a set number
 * of games, then the title's fifth command. play() swaps both forms into the morofin project and
 * runs it from a temporary folder.
 */
#include "bench/tick_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/keys.h"
#include "rules/project.h"

namespace bench {

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is p·(n−1), truncated: with 5 values, p 0.99 gives index 3, the fourth smallest, and
  // p 1.0 gives the largest.
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

std::vector<double> periodsOf(const std::vector<double>& times) {
  std::vector<double> periods;
  for (size_t i = 1; i < times.size(); ++i) periods.push_back(times[i] - times[i - 1]);
  return periods;
}

double driftPercent(const std::vector<double>& times, std::size_t n) {
  if (n == 0 || times.size() <= n) return 0;
  // Ticks count as 10 ms apart, so 100 ticks spanning 1010 ms give +1 %.
  const double expected = 10.0 * static_cast<double>(n);
  return 100.0 * ((times[n] - times[0]) - expected) / expected;
}

void printPeriods(const std::vector<double>& game, const std::vector<double>& sleeper) {
  std::printf("%-26s%12s%12s\n", "period", "game", "sleeper");
  for (auto [name, p] : {std::pair{"median", 0.5}, std::pair{"99th percentile", 0.99},
                         std::pair{"1st percentile", 0.01}, std::pair{"maximum", 1.0}})
    std::printf("%-26s%9.3f ms%9.3f ms\n", name, percentile(game, p), percentile(sleeper, p));
}

void Sleeper::start() {
  thread_ = std::thread([this] {
    const Waiter waitUntil = makeWaiter_();
    double next = nowMs();
    while (!stop_) {
      // Each deadline advances from the first reading, not from the last wake, so a late wake does
      // not push later deadlines back.
      next += 10.0;
      waitUntil(next);
      wakes.push_back(nowMs());
    }
  });
}

void Sleeper::join() {
  // stop_ is checked only after a wait, so the join can take up to one period.
  stop_ = true;
  thread_.join();
}

void tapSpace() {
  auto& keys = platform::Runtime::current().keys();
  keys.setHeld(platform::VK_SPACE, true);
  keys.setHeld(platform::VK_SPACE, false);
}

void TickedGame::bindEvents() {
  GameForm::bindEvents();
  platform::Timer& tick = ctl<platform::Timer>("woboTimer");
  // The form's own handler is captured before it is replaced, so aroundTick can still run it.
  tick.onTimer = [this, inner = tick.onTimer] { aroundTick(inner); };
}

void AutoTitle::bindEvents() {
  TitleForm::bindEvents();
  ctl<platform::Timer>("bgmTimer").onTimer = [this] {
    // started_ counts each firing; once `games` games have started, the fifth command is clicked
    // instead.
    if (started_++ >= games) return Command5_Click();
    starting();
    switch (mode) {
      case 1:
        return Command1_Click();
      case 2:
        return Command2_Click();
      case 3:
        return Command3_Click();
      default:
        return Command4_Click();
    }
  };
}

int play(platform::Provider& provider, FormMaker game, const std::string& folder,
         const std::function<void()>& beside, const std::function<void()>& done) {
  platform::Project project = rules::morofinProject();
  project.forms["game"] = std::move(game);
  project.forms["title"] = make<AutoTitle>();
  platform::Runtime rt(provider, std::move(project));
  const auto tmp = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(tmp / "data");
  rt.setAppPath(tmp.string());
  beside();
  const int status = rt.run();
  done();
  return status;
}

}  // namespace bench
