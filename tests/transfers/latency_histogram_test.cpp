/*
 * Checks a histogram of latencies, recorded in nanoseconds and read back in microseconds, against
 * exact answers. Seeded random draws are both recorded and sorted, so that each percentile can be
 * compared with the value at its rank. Short lists, single edge values, an empty histogram and
 * merged parts cover the rest. Percentiles come from buckets and get a tolerance, while count,
 * mean and maximum must match the recorded values.
 */
#include "transfers/latency_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace durchsatz {
namespace {

// The exact percentile of the sorted values, by the same rank rule as the histogram.
double ExactMicros(const std::vector<std::uint64_t>& sorted, double percent) {
  // Ranks count from 1: 50 percent of 200,000 values is rank 100,000, read at index 99,999. The
  // lower bound of 1 keeps rank - 1 from wrapping round at 0 percent. The list must not be empty.
  const auto rank = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(sorted.size()))));
  return static_cast<double>(sorted[rank - 1]) / 1000;
}

std::vector<std::uint64_t> Draw(const char* shape, std::size_t count) {
  // The fixed seed gives the same values at every run with one standard library, so a failure can
  // be repeated.
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> values(count);
  for (std::uint64_t& value : values) {
    if (std::string_view(shape) == "uniform") {
      value = std::uniform_int_distribution<std::uint64_t>(1, 2'000'000)(random);
    } else if (std::string_view(shape) == "lognormal") {
      // The parameters belong to the logarithm: the median is e^11, about 59,900 ns or 60 µs. The
      // cast drops the fraction.
      value = static_cast<std::uint64_t>(std::lognormal_distribution<double>(11, 1.5)(random));
    } else {
      // A device that mostly answers in 80 µs, with one request in a thousand taking 40 ms.
      value = random() % 1000 == 0 ? 40'000'000 + random() % 1000 : 80'000 + random() % 5000;
    }
  }
  return values;
}

TEST(LatencyHistogram, PercentilesWithinOnePercentOfExact) {
  const char* shapes[] = {"uniform", "lognormal", "long tail"};
  const double percents[] = {50, 90, 99, 99.9, 100};
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    std::vector<std::uint64_t> values = Draw(shape, 200'000);
    LatencyHistogram histogram;
    long double sum = 0;
    for (const std::uint64_t value : values) {
      histogram.Record(value);
      sum += value;
    }
    std::sort(values.begin(), values.end());
    for (const double percent : percents) {
      SCOPED_TRACE(percent);
      const double exact = ExactMicros(values, percent);
      EXPECT_NEAR(histogram.PercentileMicros(percent), exact, exact * 0.01);
    }
    EXPECT_EQ(histogram.Count(), values.size());
    EXPECT_DOUBLE_EQ(histogram.MaxMicros(), static_cast<double>(values.back()) / 1000);
    // The tolerance is a thousandth of a nanosecond, which leaves no room for a mean estimated
    // from buckets.
    EXPECT_NEAR(histogram.MeanMicros(), static_cast<double>(sum / values.size()) / 1000, 1e-6);
  }
}

// A percentile is the smallest recorded latency that at least its share of the requests did
// not exceed: on a few values, one of them, from its bucket (at most 0.8 % above it).
TEST(LatencyHistogram, PercentilesOfAFewValuesAreThoseValues) {
  struct Case {
    std::vector<std::uint64_t> nanoseconds;
    double percent;
    double micros;
  };
  // The rank is rounded up: 75 percent of four values is rank 3 and gives 0.3, but 76 percent is
  // 3.04, hence rank 4 and 0.4.
  const Case cases[] = {
      {{100, 200, 300, 400}, 25, 0.1},
      {{100, 200, 300, 400}, 50, 0.2},
      {{100, 200, 300, 400}, 75, 0.3},
      {{100, 200, 300, 400}, 76, 0.4},
      {{100, 200, 300, 400}, 100, 0.4},
      {{400, 100, 300, 200}, 50, 0.2},
      {{10, 20}, 50, 0.01},
      {{10, 20}, 51, 0.02},
      {{5, 5, 5, 90}, 75, 0.005},
      {{5, 5, 5, 90}, 99, 0.09},
      {{1000, 2000, 3000}, 34, 2.0},
      {{70, 80, 90, 100, 110, 120, 127, 500}, 87.5, 0.127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.nanoseconds) + " p" + std::to_string(c.percent));
    LatencyHistogram histogram;
    for (const std::uint64_t value : c.nanoseconds) histogram.Record(value);
    EXPECT_GE(histogram.PercentileMicros(c.percent), c.micros);
    EXPECT_LE(histogram.PercentileMicros(c.percent), c.micros * 1.008);
  }
}

TEST(LatencyHistogram, EdgesOfTheRange) {
  struct Case {
    std::uint64_t nanoseconds;
  };
  // Neighbours of powers of two, and both ends of the 64-bit range. For 0 the tolerance is 0 as
  // well, so the answer must be exact.
  const Case cases[] = {{0}, {1}, {127}, {128}, {129}, {255}, {256}, {1ULL << 40}, {UINT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    LatencyHistogram histogram;
    histogram.Record(c.nanoseconds);
    const double exact = static_cast<double>(c.nanoseconds) / 1000;
    EXPECT_NEAR(histogram.PercentileMicros(50), exact, exact * 0.01);
    // The upper end of a bucket may lie above the only value in it, but the 100th percentile must
    // not exceed the largest latency recorded.
    EXPECT_LE(histogram.PercentileMicros(100), exact);
  }
}

TEST(LatencyHistogram, EmptyReadsAsZero) {
  const LatencyHistogram histogram;
  EXPECT_EQ(histogram.PercentileMicros(99), 0);
  EXPECT_EQ(histogram.MeanMicros(), 0);
  EXPECT_EQ(histogram.MaxMicros(), 0);
}

// Each worker of a phase keeps its own histogram; merged they must read as one kept by all.
TEST(LatencyHistogram, MergedWorkersReadAsOne) {
  const std::vector<std::uint64_t> values = Draw("lognormal", 30'000);
  LatencyHistogram whole;
  LatencyHistogram parts[3];
  for (std::size_t i = 0; i < values.size(); ++i) {
    whole.Record(values[i]);
    // Dealt out in turn, 10,000 values to each part, so all three cover much the same range and
    // share buckets that the merge has to add up.
    parts[i % 3].Record(values[i]);
  }
  LatencyHistogram merged;
  for (const LatencyHistogram& part : parts) merged.Merge(part);
  EXPECT_EQ(merged.Count(), whole.Count());
  EXPECT_DOUBLE_EQ(merged.MeanMicros(), whole.MeanMicros());
  EXPECT_DOUBLE_EQ(merged.MaxMicros(), whole.MaxMicros());
  for (const double percent : {50.0, 99.0, 99.9}) {
    EXPECT_DOUBLE_EQ(merged.PercentileMicros(percent), whole.PercentileMicros(percent));
  }
}

}  // namespace
}  // namespace durchsatz
