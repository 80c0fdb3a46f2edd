/*
 * Pins down the exact text made from integers, rates and elapsed times, and how locale items
 * become the settings for those times. The cases are tables of input and expected text;
 * TimeSettingsFromItems turns the raw items into a pattern, a separator and the texts for the two
 * halves of the day, which ElapsedTimeText then fills in.
 */
#include "bench/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace durchsatz {
namespace {

TEST(IntegerText, WritesPlainDecimal) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-15, "-15"},
      {7, "7"},
      {1234567, "1234567"},
      {2147483647, "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IntegerText(c.value), c.text);
  }
}

TEST(RateText, WritesThreeDecimalsAtLeastFiveWide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate;
    const char* text;
  };
  // Values are rounded to three decimals and padded on the left to five characters, as in two
  // blanks before Nan. 2^60 is still written out, while 2^120, about 1.33 * 10^36, switches to an
  // exponent with one decimal.
  const Case cases[] = {
      {0.0, "0.000"},
      {-0.0, "-0.000"},
      {47.11, "47.110"},
      {1234.5678, "1234.568"},
      {0.0625, "0.063"},  // an exact half at the fourth decimal goes up
      {-0.0625, "-0.063"},
      {1.2345, "1.234"},                       // the nearest double lies just below
      {std::nextafter(0.0005, 0.0), "0.001"},  // its 17-digit expansion already reads 0.0005
      {0.0004, "0.000"},
      {-0.0004, "-0.000"},
      {9.9996, "10.000"},
      {25.0, "25.000"},
      {1000.0, "1000.000"},
      {15.9999, "16.000"},
      {2147483648.0 * 1000, "2147483648000.000"},
      {std::ldexp(1.0, 60), "1152921504606846980.000"},  // digits beyond 18 read 0
      {std::ldexp(1.0, 120), " 1.3E+0036"},
      {-std::ldexp(1.0, 120), "-1.3E+0036"},
      {nan, "  Nan"},
      {inf, " +Inf"},
      {-inf, " -Inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RateText(c.rate), c.text);
  }
}

RegionalTimeSettings Settings(const char* pattern, char separator = ':') {
  return {pattern, separator, "AM", "PM"};
}

TEST(ElapsedTimeText, RendersTheTimeOfDayOfTheElapsedTime) {
  struct Case {
    RegionalTimeSettings settings;
    double seconds;
    const char* text;
  };
  // The time is rounded to milliseconds and then cut to seconds: 0.9996 s becomes 1000 ms and
  // shows 1 second, 0.9994 s becomes 999 ms and shows 0. Whole days drop out, so 25 hours read
  // 1:00:00, and -61 s reads like 61 s. On the 12-hour clock hour 0 is written 12 and 13:30 is
  // 1:30 PM.
  const Case cases[] = {
      {Settings("h:mm:ss"), 0, "0:00:00"},
      {Settings("h:mm:ss"), 5.999, "0:00:05"},
      {Settings("h:mm:ss"), 0.9996, "0:00:01"},
      {Settings("h:mm:ss"), 0.9994, "0:00:00"},
      {Settings("h:mm:ss"), 61, "0:01:01"},
      {Settings("h:mm:ss"), 3723, "1:02:03"},
      {Settings("h:mm:ss"), 25 * 3600, "1:00:00"},
      {Settings("h:mm:ss"), -61, "0:01:01"},
      {Settings("hh:mm:ss"), 5, "00:00:05"},
      {Settings("hh:mm:ss"), 8, "00:00:08"},
      {Settings("h:mm:ss", '.'), 5, "0.00.05"},
      {Settings("h:mm:ss AMPM"), 5, "12:00:05 AM"},
      {Settings("h:mm:ss AMPM"), 12 * 3600 + 1, "12:00:01 PM"},
      {Settings("h:mm:ss AMPM"), 13 * 3600 + 30 * 60, "1:30:00 PM"},
      {Settings("hh:mm:ss AMPM"), 23 * 3600, "11:00:00 PM"},
      {Settings("AMPM hh:mm:ss"), 3723, "AM 01:02:03"},
      {Settings("AMPM h:mm:ss"), 0, "AM 12:00:00"},
      {TimeSettingsFromItems({}), 5, "12:00:05 am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Elapsed time goes in as a fraction of a day, hence the 86400.
    EXPECT_EQ(ElapsedTimeText(c.seconds / 86400, c.settings), c.text);
  }
}

TEST(TimeSettingsFromItems, FollowsTheLocaleItems) {
  const std::string tooLong(256, 'x');
  struct Case {
    os::LocaleTimeItems items;
    const char* pattern;
    char separator;
    const char* am;
    const char* pm;
  };
  // The last three items choose, in order, a leading zero for the hour, the 24-hour clock and
  // whether AMPM stands in front. Missing or unreadable ones count as 0, and a 1 may also be
  // written with a leading blank or as $1. An empty AM or PM text is kept, but one of 256
  // characters gives way to the default am.
  const Case cases[] = {
      {{}, "h:mm:ss AMPM", ':', "am", "pm"},
      {{".", "AM", "PM", "1", "1", "0"}, "hh:mm:ss", '.', "AM", "PM"},
      {{":", "", "", "0", "1", "1"}, "h:mm:ss", ':', "", ""},  // position only counts for 12 h
      {{":", "AM", "PM", "1", "0", "0"}, "hh:mm:ss AMPM", ':', "AM", "PM"},
      {{":", "AM", "PM", "0", "0", "1"}, "AMPM h:mm:ss", ':', "AM", "PM"},
      {{":", "AM", "PM", "1", "0", "2"}, "AMPM hh:mm:ss", ':', "AM", "PM"},
      {{"::", "AM", "PM", "0", "1", "0"}, "h:mm:ss", ':', "AM", "PM"},  // too long to read
      {{"", tooLong, "PM", "zwei", "ja", "0"}, "h:mm:ss AMPM", ':', "am", "PM"},
      {{"-", std::nullopt, std::nullopt, " 1", "$1", std::nullopt}, "hh:mm:ss", '-', "am", "pm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const RegionalTimeSettings settings = TimeSettingsFromItems(c.items);
    EXPECT_EQ(settings.TimePattern, c.pattern);
    EXPECT_EQ(settings.Separator, c.separator);
    EXPECT_EQ(settings.AmText, c.am);
    EXPECT_EQ(settings.PmText, c.pm);
  }
}

}  // namespace
}  // namespace durchsatz
