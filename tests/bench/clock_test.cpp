#include "bench/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace durchsatz {
namespace {

TEST(TimeStamp, CountsDaysSinceTheEndOf1899) {
  struct Case {
    int year, month, day, hour, minute, second, millisecond;
    double days;
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},
      {1900, 1, 1, 0, 0, 0, 0, 2.0},
      {1900, 3, 1, 0, 0, 0, 0, 61.0},  // 1900 was no leap year
      {1970, 1, 1, 0, 0, 0, 0, 25569.0},
      {2000, 1, 1, 12, 0, 0, 0, 36526.5},
      {2000, 3, 1, 6, 0, 0, 0, 36586.25},  // 2000 was one
      {2026, 12, 15, 0, 0, 8, 0, 46371.0 + 8.0 / 86400},
      {2026, 12, 15, 23, 59, 59, 999, 46371.0 + 86399.999 / 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_DOUBLE_EQ(TimeStamp(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                     c.days);
  }
}

// In a zone of its own, five and a half hours east of UTC, so that a clock read as UTC
// shows even on a machine that runs on UTC.
TEST(LocalTimeStamp, ReadsTheLocalClock) {
  const char* machineZone = std::getenv("TZ");
  const std::string saved = machineZone != nullptr ? machineZone : "";
  setenv("TZ", "<+0530>-5:30", 1);
  tzset();
  const double stamp = LocalTimeStamp();
  const std::time_t now = std::time(nullptr);
  if (machineZone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  std::tm utc;
  gmtime_r(&now, &utc);
  const double expected = TimeStamp(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                    utc.tm_min, utc.tm_sec, 0) +
                          5.5 / 24;
  EXPECT_NEAR(stamp, expected, 2.0 / 86400);
}

}  // namespace
}  // namespace durchsatz
