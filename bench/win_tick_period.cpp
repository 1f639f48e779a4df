// The game's 10 ms tick in a real window on Windows (or under Wine): plays one game of the
// quickest mode by itself and reports the tick period beside that of a bare thread sleeping to
// absolute 10 ms deadlines of the performance counter in the same run, and the drift over the
// game. tools/wine-run.sh <prefix> build-win/bench/morofin_bench_win_tick.exe under an X server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

// clang-format off
#include "platform/os/windows/utf16.h"
// clang-format on

#include "bench/tick_report.h"
#include "platform/runtime.h"
#include "platform/win32/win32_provider.h"
#include "rules/game_form.h"
#include "rules/project.h"

namespace {

using bench::nowMs;
using platform::Timer;

std::vector<double> g_ticks;

// Sleeps as the message loop does: a high-resolution waitable timer set each time for what is
// left until the deadline.
bench::Sleeper g_sleeper([] {
  HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, 0x2, TIMER_ALL_ACCESS);
  if (!h) h = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  std::shared_ptr<void> timer(h, CloseHandle);
  return [timer](double deadlineMs) {
    HANDLE t = timer.get();
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(std::max(0.0, deadlineMs - nowMs()) * 10000.0);
    SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE);
    WaitForSingleObject(t, INFINITE);
  };
});

class TimedGame : public bench::TickedGame {
 public:
  using TickedGame::TickedGame;

 protected:
  void aroundTick(const std::function<void()>& inner) override {
    g_ticks.push_back(nowMs());
    inner();
  }

  void bindEvents() override {
    TickedGame::bindEvents();
    // Back to the title at once after the game over.
    ctl<Timer>("endTimer").pollsKeysOnly = false;
    Timer& end = ctl<Timer>("endTimer");
    auto back = end.onTimer;
    end.onTimer = [back] {
      auto& keys = platform::Runtime::current().keys();
      keys.setHeld(platform::VK_SPACE, true);
      back();
      keys.setHeld(platform::VK_SPACE, false);
    };
  }
};

}  // namespace

int main() {
  platform::win32::Win32Provider provider;
  bench::mustHaveOpened(provider, "morofin_bench_win_tick");
  bench::AutoTitle::mode = 4;
  const int status = bench::play(
      provider, bench::make<TimedGame>(), "morofin-bench-win-tick", [] { g_sleeper.start(); },
      [] { g_sleeper.join(); });
  if (status != 0 || g_ticks.size() < 100) return 1;
  const std::vector<double> sleeps = bench::periodsOf(g_sleeper.wakes);
  std::printf("ticks measured            %zu; sleeper periods %zu\n", g_ticks.size(),
              sleeps.size());
  bench::printPeriods(bench::periodsOf(g_ticks), sleeps);
  std::printf("drift over a game         %+.3f %%\n",
              bench::driftPercent(g_ticks, g_ticks.size() - 1));
  return 0;
}
