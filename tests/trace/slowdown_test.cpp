/*
 * Checks where a slowdown is found and how it is worded. The helpers build the running finish
 * times of a phase, one per block, with a fall, jitter or stalls put in at known places.
 * FindSlowdown must then report the fall within tolerances, or nothing when the rate does not stay
 * low.
 */
#include "trace/slowdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace durchsatz {
namespace {

// A phase of `blocks` blocks at `fast` blocks per second that falls to `slow` after `fallsAt`
// blocks, each block's time off by up to `jitter` of its own length.
std::vector<double> Falling(std::int64_t blocks, double fast, std::int64_t fallsAt, double slow,
                            double jitter = 0) {
  // The fixed seed repeats the same jitter on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> off(-jitter, jitter);
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    // fallsAt equal to blocks gives a phase without a fall, and 0 one that is slow throughout.
    const double step = 1 / (block < fallsAt ? fast : slow);
    now += step * (1 + off(random));
    seconds.push_back(now);
  }
  return seconds;
}

// Stalls of the page cache's write-back: every `every` blocks one block waits `stall` seconds.
std::vector<double> WithStalls(std::vector<double> seconds, std::size_t every, double stall) {
  double added = 0;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    // The delay adds up, because a stall pushes back all later blocks too. With every = 500 the
    // first one hits index 499.
    if (i % every == every - 1) added += stall;
    seconds[i] += added;
  }
  return seconds;
}

TEST(Slowdown, FoundWhereTheRateFallsForGood) {
  struct Case {
    const char* what;
    std::vector<double> seconds;
    std::optional<Slowdown> expected;  // the position within 2 %, the rates within 5 %
  };
  // A fall to 1100 of 2000 leaves more than half and is not reported, while 700 is. The last
  // second of the long row holds just 100 of 20000 blocks. In the stall row 400 blocks at 200 a
  // second take 2 s plus a 0.2 s stall, about 182 a second and within 5 % of 179.
  const Case cases[] = {
      {"a cache that runs full", Falling(4000, 2000, 2500, 100), Slowdown{2500, 2000, 100}},
      {"with jitter", Falling(4000, 2000, 1000, 300, 0.4), Slowdown{1000, 2000, 300}},
      {"a small run", Falling(300, 100, 150, 20), Slowdown{150, 100, 20}},
      {"steady", Falling(4000, 2000, 4000, 2000, 0.4), std::nullopt},
      {"falls by less than half", Falling(4000, 2000, 2000, 1100), std::nullopt},
      {"falls to a third", Falling(4000, 2000, 2000, 700), Slowdown{2000, 2000, 700}},
      {"falls only for the last second", Falling(20000, 5000, 19900, 100), std::nullopt},
      {"recovers", WithStalls(Falling(4000, 2000, 4000, 2000), 500, 2.0), std::nullopt},
      {"write-back stalls, then a real fall", WithStalls(Falling(6000, 2000, 4000, 200), 400, 0.2),
       Slowdown{4000, 0, 179}},
      {"too few blocks", Falling(19, 100, 10, 1), std::nullopt},
      {"slow from the start", Falling(4000, 100, 0, 100), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Slowdown> found = FindSlowdown(c.seconds);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    const auto blocks = static_cast<double>(c.seconds.size());
    // The tolerance grows with the run: 80 blocks for 4000, but 6 for 300.
    EXPECT_NEAR(static_cast<double>(found->Position), static_cast<double>(c.expected->Position),
                blocks * 0.02);
    // An expected rate of 0 means that the row leaves this value unchecked.
    if (c.expected->RateBefore > 0) {
      EXPECT_NEAR(found->RateBefore, c.expected->RateBefore, c.expected->RateBefore * 0.05);
    }
    EXPECT_NEAR(found->RateAfter, c.expected->RateAfter, c.expected->RateAfter * 0.05);
  }
}

TEST(Slowdown, InWords) {
  struct Case {
    Phase phase;
    Slowdown slowdown;
    const char* line;
  };
  // Rates from 100 up lose their decimals, while smaller ones keep three digits: 95.56 becomes
  // 95,6 and 8.125 becomes 8,13. Points group the thousands.
  const Case cases[] = {
      {Phase::Write,
       {14800, 2950.2, 480.4},
       "Schreibrate fällt nach 14.800 MByte von 2.950 auf 480 MByte/s"},
      {Phase::Read, {120, 95.56, 8.125}, "Leserate fällt nach 120 MByte von 95,6 auf 8,13 MByte/s"},
      {Phase::Write,
       {1234567, 1000, 10},
       "Schreibrate fällt nach 1.234.567 MByte von 1.000 auf 10,0 MByte/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(SlowdownLine(c.phase, c.slowdown), c.line);
}

}  // namespace
}  // namespace durchsatz
