/*
 * Checks the text behind the progress display. Each row feeds rising times to a fresh ProgressLine
 * started at second 0, and only the suffix after the last update counts.
 */
#include "trace/progress_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace durchsatz {
namespace {

TEST(ProgressLine, ShareAndTimeLeftFromTheRecentRate) {
  struct Update {
    double seconds;
    std::int64_t done;
  };
  struct Case {
    const char* what;
    std::int64_t total;
    std::vector<Update> updates;
    std::string suffix;
  };
  const Case cases[] = {
      {"nothing in the first two seconds", 1000, {{0.5, 100}, {1.9, 380}}, ""},
      {"steady", 1000, {{1, 100}, {2, 200}, {3, 300}}, " · 30 % · noch 0:00:07"},
      // 10 blocks a second over the last six: the fast start no longer counts.
      {"slowed down",
       100000,
       {{1, 5000},
        {2, 10000},
        {3, 10010},
        {4, 10020},
        {5, 10030},
        {6, 10040},
        {7, 10050},
        {8, 10060},
        {9, 10070}},
       " · 10 % · noch 2:29:53"},
      {"no block for a while", 1000, {{0.5, 0}, {3, 0}}, " · 0 %"},
      {"total unknown", 0, {{1, 100}, {3, 300}}, ""},
  };
  // In the slowed row 60 blocks in the last 6 s make 10 a second; the 89930 left need 8993 s,
  // which is 2:29:53. With no recent block there is no rate, so only the share appears.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressLine progress;
    progress.Start(c.total, 0);
    for (const Update& update : c.updates) progress.Update(update.done, update.seconds);
    EXPECT_EQ(progress.Suffix(), c.suffix);
  }
}

TEST(ProgressLine, TimeLeftInHoursMinutesSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Rounding comes before the split, so 3599.5 becomes 1:00:00; hours run past 24 and negative
  // times show as zero.
  const Case cases[] = {{0, "0:00:00"},
                        {72.4, "0:01:12"},
                        {3599.5, "1:00:00"},
                        {360000, "100:00:00"},
                        {-3, "0:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text);
}

}  // namespace
}  // namespace durchsatz
