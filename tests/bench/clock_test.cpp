#include "bench/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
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

#ifndef _WIN32
// TZ for one test; Windows' clock follows the system's zone and knows no TZ.
class ZoneOfItsOwn {
 public:
  explicit ZoneOfItsOwn(const char* zone) {
    if (const char* machine = std::getenv("TZ")) saved_ = machine;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneOfItsOwn() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneOfItsOwn(const ZoneOfItsOwn&) = delete;
  ZoneOfItsOwn& operator=(const ZoneOfItsOwn&) = delete;

 private:
  std::optional<std::string> saved_;
};
#endif

TEST(LocalTimeStamp, ReadsTheLocalClock) {
#ifndef _WIN32
  // Five and a half hours east of UTC, so that a clock read as UTC shows even on a machine
  // that runs on UTC.
  const ZoneOfItsOwn zone("<+0530>-5:30");
#endif
  const double stamp = LocalTimeStamp();
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  const double expected = TimeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, 0);
  EXPECT_NEAR(stamp, expected, 2.0 / 86400);
}

}  // namespace
}  // namespace durchsatz
