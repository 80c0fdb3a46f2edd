#include "trace/slowdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace durchsatz {
namespace {

// A stretch of a phase: this many blocks at this many blocks per second.
struct Level {
  std::int64_t blocks;
  double rate;
};

// Each block's completion time for a phase of these levels, each block's time off by up to
// `jitter` of its own length.
std::vector<double> PhaseOf(const std::vector<Level>& levels, double jitter = 0) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> off(-jitter, jitter);
  std::vector<double> seconds;
  double now = 0;
  for (const Level& level : levels) {
    for (std::int64_t block = 0; block < level.blocks; ++block) {
      now += (1 + off(random)) / level.rate;
      seconds.push_back(now);
    }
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

// A queue of `depth` requests hands its completions over in bunches: each block of a bunch is
// seen when the bunch's last one completes, a microsecond after the one before.
std::vector<double> Bunched(const std::vector<double>& seconds, std::size_t depth) {
  std::vector<double> bunched(seconds.size());
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const std::size_t first = i / depth * depth;
    const std::size_t last = std::min(first + depth, seconds.size()) - 1;
    bunched[i] = seconds[last] + 1e-6 * static_cast<double>(i - first);
  }
  return bunched;
}

TEST(Slowdown, TheFirstLastingFallAtTheCurvesLevelsOrAMuchDeeperOne) {
  struct Case {
    const char* what;
    std::vector<double> seconds;
    std::optional<Slowdown>
        expected;  // the position within 1 % of the blocks (or a bunch), rates within 10 %
    std::size_t deepest = 32;  // the deepest queue that leaves enough bunches
  };
  const Case cases[] = {
      {"a fast cache, then a slow tail", PhaseOf({{250, 3300}, {3750, 820}}, 0.3),
       Slowdown{250, 3300, 820}},
      {"a fast cache, then a tail that wobbles by a tenth",
       PhaseOf({{250, 3300}, {1350, 860}, {500, 912}, {1900, 807}}, 0.3), Slowdown{250, 3300, 860}},
      {"a cache that runs full late", PhaseOf({{2500, 2000}, {1500, 100}}),
       Slowdown{2500, 2000, 100}},
      {"a fall in strong jitter", PhaseOf({{1000, 2000}, {3000, 300}}, 0.4),
       Slowdown{1000, 2000, 300}},
      {"slow from the start", PhaseOf({{4000, 100}}), std::nullopt},
      {"steady with noise", PhaseOf({{4000, 900}}, 0.4), std::nullopt},
      {"a wobble of a tenth",
       PhaseOf({{500, 912}, {500, 830}, {500, 912}, {500, 830}, {500, 912}, {500, 830}}, 0.2),
       std::nullopt},
      {"a slow medium that speeds up", PhaseOf({{1500, 100}, {2500, 400}}, 0.3), std::nullopt},
      {"two steps", PhaseOf({{1000, 3000}, {1500, 1500}, {1500, 700}}, 0.3),
       Slowdown{1000, 3000, 1500}},
      {"a fast start that sags by a third before the real fall",
       PhaseOf({{250, 1800}, {1250, 1150}, {2500, 50}}, 0.3), Slowdown{1500, 1150, 50}},
      {"falls by a fifth", PhaseOf({{2000, 2000}, {2000, 1600}}), std::nullopt},
      {"falls by a third", PhaseOf({{2000, 2000}, {2000, 1330}}), Slowdown{2000, 2000, 1330}},
      {"a short stall that recovers", PhaseOf({{2000, 2000}, {150, 100}, {1850, 2000}}),
       std::nullopt},
      {"write-back stalls that recover", WithStalls(PhaseOf({{4000, 2000}}), 500, 2.0),
       std::nullopt},
      {"a long slow stretch that recovers", PhaseOf({{1000, 2000}, {1200, 500}, {1800, 2000}}),
       Slowdown{1000, 2000, 500}},
      {"a burst above the level", PhaseOf({{1500, 500}, {400, 3000}, {2100, 500}}, 0.2),
       std::nullopt},
      {"a fast phase slows for its last fifth of a second", PhaseOf({{3800, 5000}, {200, 1000}}),
       std::nullopt},
      {"falls only for the last second", PhaseOf({{19900, 5000}, {100, 100}}), std::nullopt},
      {"a small run", PhaseOf({{150, 100}, {150, 20}}), Slowdown{150, 100, 20}, 8},
      {"too few blocks", PhaseOf({{10, 100}, {9, 1}}), std::nullopt},
  };
  for (const Case& c : cases) {
    for (const std::size_t depth : {1, 8, 32}) {
      if (depth > c.deepest) continue;
      SCOPED_TRACE(testing::Message() << c.what << ", queue depth " << depth);
      const std::optional<Slowdown> found = FindSlowdown(Bunched(c.seconds, depth));
      EXPECT_EQ(found.has_value(), c.expected.has_value())
          << (found ? SlowdownLine(Phase::Write, *found) : "");
      if (!found || !c.expected) continue;
      const auto blocks = static_cast<double>(c.seconds.size());
      EXPECT_NEAR(static_cast<double>(found->Position), static_cast<double>(c.expected->Position),
                  std::max(blocks * 0.01, static_cast<double>(depth)));
      EXPECT_NEAR(found->RateBefore, c.expected->RateBefore, c.expected->RateBefore * 0.1);
      EXPECT_NEAR(found->RateAfter, c.expected->RateAfter, c.expected->RateAfter * 0.1);
    }
  }
}

// Stalls before the fall pull the level the curve shows down to their mean.
TEST(Slowdown, WriteBackStallsBeforeARealFall) {
  const std::vector<double> seconds = WithStalls(PhaseOf({{4000, 2000}, {2000, 200}}), 400, 0.2);
  const std::optional<Slowdown> found = FindSlowdown(seconds);
  ASSERT_TRUE(found.has_value());
  EXPECT_NEAR(static_cast<double>(found->Position), 4000, 120);
  EXPECT_NEAR(found->RateBefore, 1000, 100);
  EXPECT_NEAR(found->RateAfter, 2000 / 11.0, 18);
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
