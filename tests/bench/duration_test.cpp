#include "bench/duration.h"

#include <gtest/gtest.h>

namespace durchsatz {
namespace {

// Each clock's reading converts to the same seconds the reports have always printed, to the
// last bit, so that the command line's figures stay what they were.
TEST(Duration, EachClockGivesTheSecondsItAlwaysGave) {
  struct Case {
    const char* clock;
    Duration duration;
    double seconds;
  };
  const double days = 8.123 / 86400;
  const Case cases[] = {
      {"seconds", Duration::FromSeconds(8.123), 8.123},
      {"days", Duration::FromDays(0.5), 43200},
      {"days, not exact", Duration::FromDays(days), days * 86400},
      {"nanoseconds", Duration::FromNanoseconds(1'500'000'000), 1.5},
      {"nanoseconds, not exact", Duration::FromNanoseconds(8'123'456'789), 8'123'456'789 / 1e9},
      {"none", Duration(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(c.duration.Seconds(), c.seconds);
  }
}

// The texts that show a duration as a time of day take it in days.
TEST(Duration, GivesDaysForTheTimeOfDayTexts) {
  EXPECT_EQ(Duration::FromSeconds(43200).Days(), 0.5);
  EXPECT_EQ(Duration::FromSeconds(8.123).Days(), 8.123 / 86400);
  EXPECT_EQ(Duration::FromDays(0.25).Days(), 0.25);
}

TEST(Duration, OrdersByLength) {
  EXPECT_LT(Duration::FromNanoseconds(999'999'999), Duration::FromSeconds(1));
  EXPECT_EQ(Duration::FromDays(1), Duration::FromSeconds(86400));
}

}  // namespace
}  // namespace durchsatz
