/*
 * Cuts a phase's completion times into stretches of equal length, counts the blocks finished in
 * each, and condenses the resulting rates into three percentiles. IntervalsOf comes first;
 * PercentilesOf takes its result and needs the same length, since it compares each stretch with
 * half of it. Neither keeps any state.
 */
#include "trace/interval_rates.h"

#include <algorithm>
#include <cmath>

namespace durchsatz {
namespace {

// Between the two nearest ranks, as spreadsheets compute it.
double Percentile(const std::vector<double>& sorted, double share) {
  // Needs at least one value, as size() - 1 would wrap on none. Four rates and a share of 0.5 give
  // rank 1.5, halfway between sorted[1] and sorted[2].
  const double rank = share * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(rank));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

}  // namespace

std::vector<Interval> IntervalsOf(const std::vector<double>& seconds, double length) {
  std::vector<Interval> intervals;
  if (seconds.empty() || !(length > 0)) return intervals;
  const double last = seconds.back();
  std::int64_t doneBefore = 0;
  for (std::int64_t k = 0; static_cast<double>(k) * length < last; ++k) {
    const double start = static_cast<double>(k) * length;
    const double end = std::min(static_cast<double>(k + 1) * length, last);
    // The binary search needs ascending times, and a block finishing exactly at `end` counts here,
    // not in the next interval. Times 0.4, 1.0 and 1.5 with length 1 give 2 blocks up to 1.0, then
    // 1 block in 0.5 s: both rates are 2.
    const auto done = static_cast<std::int64_t>(
        std::upper_bound(seconds.begin(), seconds.end(), end) - seconds.begin());
    intervals.push_back({start, end, done, static_cast<double>(done - doneBefore) / (end - start)});
    doneBefore = done;
  }
  return intervals;
}

std::optional<RatePercentiles> PercentilesOf(const std::vector<Interval>& intervals,
                                             double length) {
  std::vector<double> rates;
  for (const Interval& interval : intervals) {
    if (interval.End - interval.Start >= length / 2 || intervals.size() == 1) {
      rates.push_back(interval.Rate);
    }
  }
  if (rates.empty()) return std::nullopt;
  std::sort(rates.begin(), rates.end());
  return RatePercentiles{Percentile(rates, 0.01), Percentile(rates, 0.5), Percentile(rates, 0.99)};
}

}  // namespace durchsatz
