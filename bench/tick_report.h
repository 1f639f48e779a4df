#pragma once

// What the tick benches of every system measure and print the same way: the game's tick periods
// beside a bare sleeper's in the same run, and the drift over a game.
#include <cstddef>
#include <vector>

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

}  // namespace bench
