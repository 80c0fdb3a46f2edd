#include "trace/block_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace durchsatz {
namespace {

TEST(BlockTimes, GivesBackTheTimesToTheMicrosecond) {
  struct Case {
    const char* what;
    std::vector<double> recorded;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {"steps", {0.001, 0.0025, 0.0025, 1.5}, {0.001, 0.0025, 0.0025, 1.5}},
      {"rounded to microseconds", {0.0000004, 0.0000016}, {0, 0.000002}},
      {"a clock that runs back keeps the last time", {2.0, 1.0, 3.0}, {2.0, 2.0, 3.0}},
      // Over an hour for one block does not fit 32 bits of microseconds.
      {"a step of two hours", {1.0, 7201.0, 7201.5}, {1.0, 7201.0, 7201.5}},
      {"a step of exactly 2^32-1 microseconds",
       {4294.967295, 4294.967296},
       {4294.967295, 4294.967296}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockTimes times(static_cast<std::int64_t>(c.recorded.size()));
    for (std::size_t i = 0; i < c.recorded.size(); ++i) {
      times.Record(static_cast<std::int64_t>(i + 1), c.recorded[i]);
    }
    ASSERT_EQ(times.Count(), static_cast<std::int64_t>(c.kept.size()));
    const std::vector<double> kept = times.Seconds();
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_NEAR(kept[i], c.kept[i], 1e-9) << i;
  }
}

// A completion out of turn would shift every later time to the wrong block.
TEST(BlockTimes, IgnoresACountOutOfTurn) {
  BlockTimes times(4);
  times.Record(1, 0.1);
  times.Record(3, 0.2);
  times.Record(1, 0.3);
  times.Record(2, 0.4);
  const std::vector<double> kept = times.Seconds();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NEAR(kept[0], 0.1, 1e-9);
  EXPECT_NEAR(kept[1], 0.4, 1e-9);
}

// More blocks than planned (a size that grew) and more than one chunk of storage.
TEST(BlockTimes, KeepsMoreBlocksThanPlanned) {
  BlockTimes times(10);
  const std::int64_t blocks = 200000;
  for (std::int64_t i = 1; i <= blocks; ++i) times.Record(i, static_cast<double>(i) * 1e-4);
  const std::vector<double> kept = times.Seconds();
  ASSERT_EQ(static_cast<std::int64_t>(kept.size()), blocks);
  EXPECT_NEAR(kept[65535], 6.5536, 1e-9);
  EXPECT_NEAR(kept.back(), 20.0, 1e-9);
}

}  // namespace
}  // namespace durchsatz
