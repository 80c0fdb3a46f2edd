/*
 * Checks with worked tables how block times become intervals and how interval rates become
 * percentiles. A phase is a list of seconds since its start, one rising value per finished block.
 * In an interval, Done is the running total of the phase, while Rate counts only the interval's
 * own blocks.
 */
#include "trace/interval_rates.h"

#include <gtest/gtest.h>

#include <vector>

namespace durchsatz {
namespace {

TEST(IntervalRates, CutsThePhaseAtTheIntervalsAndAtItsEnd) {
  struct Case {
    const char* what;
    std::vector<double> seconds;
    double length;
    std::vector<Interval> expected;
  };
  // A block exactly on a boundary belongs to the interval ending there: in the first row 0.9 and
  // 1.0 give 2 blocks in 0.5 s, a rate of 4. The last interval is divided by its real length, so
  // one block in the 0.4 s from 1.0 to 1.4 gives 2.5.
  const Case cases[] = {
      {"two whole intervals", {0.1, 0.2, 0.3, 0.9, 1.0}, 0.5, {{0, 0.5, 3, 6}, {0.5, 1.0, 5, 4}}},
      {"a shorter last interval", {0.25, 0.5, 0.75}, 0.5, {{0, 0.5, 2, 4}, {0.5, 0.75, 3, 4}}},
      {"an interval without a block",
       {0.1, 1.4},
       0.5,
       {{0, 0.5, 1, 2}, {0.5, 1.0, 1, 0}, {1.0, 1.4, 2, 2.5}}},
      {"a phase shorter than one interval", {0.01, 0.02}, 0.5, {{0, 0.02, 2, 100}}},
      {"no block", {}, 0.5, {}},
      {"blocks the clock did not see", {0, 0}, 0.5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Interval> intervals = IntervalsOf(c.seconds, c.length);
    ASSERT_EQ(intervals.size(), c.expected.size());
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_DOUBLE_EQ(intervals[i].Start, c.expected[i].Start);
      EXPECT_DOUBLE_EQ(intervals[i].End, c.expected[i].End);
      EXPECT_EQ(intervals[i].Done, c.expected[i].Done);
      EXPECT_NEAR(intervals[i].Rate, c.expected[i].Rate, 1e-9);
    }
  }
}

TEST(IntervalRates, PercentilesOfTheWholeIntervals) {
  struct Case {
    const char* what;
    std::vector<double> rates;
    std::vector<double> lengths;  // of each interval
    RatePercentiles expected;
  };
  // Percentiles interpolate between sorted rates: with 10, 20, 30, 40 the rank of P1 is 0.01 * 3 =
  // 0.03, giving 10.3, and that of P50 is 1.5, giving 25.
  const Case cases[] = {
      {"one interval", {7}, {0.5}, {7, 7, 7}},
      {"between the nearest ranks", {10, 30, 20, 40}, {0.5, 0.5, 0.5, 0.5}, {10.3, 25, 39.7}},
      {"a short last interval does not count", {10, 20, 1000}, {0.5, 0.5, 0.1}, {10.1, 15, 19.9}},
      {"a short only interval counts", {1000}, {0.1}, {1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Interval> intervals;
    double start = 0;
    for (std::size_t i = 0; i < c.rates.size(); ++i) {
      intervals.push_back({start, start + c.lengths[i], 0, c.rates[i]});
      start += c.lengths[i];
    }
    const auto percentiles = PercentilesOf(intervals, 0.5);
    ASSERT_TRUE(percentiles);
    EXPECT_NEAR(percentiles->P1, c.expected.P1, 1e-9);
    EXPECT_NEAR(percentiles->P50, c.expected.P50, 1e-9);
    EXPECT_NEAR(percentiles->P99, c.expected.P99, 1e-9);
  }
  // Without intervals there is no percentile, so the result is empty rather than zero.
  EXPECT_FALSE(PercentilesOf({}, 0.5));
}

}  // namespace
}  // namespace durchsatz
