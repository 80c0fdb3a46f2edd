#include "bench/duration.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace durchsatz {
namespace {

// Each clock's reading converts to whole nanoseconds, so that a duration shows the seconds
// that were measured.
TEST(Duration, EachClockGivesItsSeconds) {
  struct Case {
    const char* clock;
    Duration duration;
    double seconds;
  };
  const Case cases[] = {
      {"seconds", Duration::FromSeconds(8.123), 8.123},
      {"days", Duration::FromDays(0.5), 43200},
      {"days, not exact", Duration::FromDays(8.123 / 86400), 8.123},
      {"nanoseconds", Duration::FromNanoseconds(1'500'000'000), 1.5},
      {"none", Duration(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(c.duration.Seconds(), c.seconds);
  }
}

// Two stamps of a clock that has run long give the span between them as the clock counted
// it: exactly for the steady clock's nanoseconds, to well under a microsecond for a day clock's
// stamps of a date.
TEST(Duration, TheDifferenceOfTwoLateStampsKeepsItsPrecision) {
  const std::int64_t aMonthOfUptime = 2'592'000'000'000'000;
  EXPECT_EQ((Duration::FromNanoseconds(aMonthOfUptime + 300'000'000) -
             Duration::FromNanoseconds(aMonthOfUptime))
                .Seconds(),
            0.3);
  const double day = 46371;  // 15 December 2026
  EXPECT_NEAR((Duration::FromDays(day + 8.0 / 86400) - Duration::FromDays(day)).Seconds(), 8, 1e-6);
}

// The texts that show a duration as a time of day take it in days.
TEST(Duration, GivesDaysForTheTimeOfDayTexts) {
  EXPECT_EQ(Duration::FromSeconds(43200).Days(), 0.5);
  EXPECT_EQ(Duration::FromSeconds(8).Days(), 8.0 / 86400);
  EXPECT_EQ(Duration::FromDays(0.25).Days(), 0.25);
}

TEST(Duration, OrdersByLength) {
  EXPECT_LT(Duration::FromNanoseconds(999'999'999), Duration::FromSeconds(1));
  EXPECT_EQ(Duration::FromDays(1), Duration::FromSeconds(86400));
}

}  // namespace
}  // namespace durchsatz
