#include "bench/phase_span.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "bench/phase_steps.h"
#include "tests/support/recording_display.h"

namespace durchsatz {
namespace {

// Hands out the given seconds in turn, as stamps.
PhaseSpan::Clock Readings(std::deque<double> seconds) {
  return [seconds]() mutable {
    const double next = seconds.front();
    if (seconds.size() > 1) seconds.pop_front();
    return Duration::FromSeconds(next);
  };
}

TEST(PhaseSpan, MeasuresFromItsStartStampToItsEndStamp) {
  PhaseSpan span(Readings({100, 102.5, 108}));
  EXPECT_EQ(span.Start(), Duration::FromSeconds(100));
  EXPECT_EQ(span.SinceStart(), Duration::FromSeconds(2.5));
  span.EndNow();
  EXPECT_EQ(span.Elapsed(), Duration::FromSeconds(8));
}

// The time-based phase's end is a stamp read by its workers: the last completion, or the
// deadline.
TEST(PhaseSpan, EndsAtAStampReadBefore) {
  PhaseSpan span(Readings({500}), Duration::FromSeconds(100));
  span.EndAt(Duration::FromSeconds(100.3));
  EXPECT_EQ(span.Elapsed(), Duration::FromSeconds(0.3));
  EXPECT_EQ(span.SinceStart(), Duration::FromSeconds(400));
}

// A phase ended through its span shows and tells what the same phase ended between day stamps
// does.
TEST(PhaseSpan, EndsAPhaseAsItsDayStampsDo) {
  constexpr double kDay = 46371;
  const double start = kDay, end = kDay + 8.0 / kSecondsPerDay;
  testing::RecordingDisplay byStamps("", ""), bySpan("", "");
  std::vector<PhaseResult> told;
  const auto tell = [&told](const PhaseResult& result) { told.push_back(result); };
  for (const Phase phase : {Phase::Write, Phase::Read}) {
    SCOPED_TRACE(phase == Phase::Write ? "write" : "read");
    EndPhase(byStamps, phase, 200, start, end, tell);
    PhaseSpan span(Readings({0}), Duration::FromDays(start));
    span.EndAt(Duration::FromDays(end));
    EndPhase(bySpan, phase, 200, span, tell);
    ASSERT_EQ(told.size() % 2, 0u);
    EXPECT_EQ(told[told.size() - 1].Ended, phase);
    EXPECT_NEAR(told[told.size() - 1].ElapsedDays, told[told.size() - 2].ElapsedDays, 1e-12);
    EXPECT_NEAR(told[told.size() - 1].Rate, 25, 1e-6);
  }
  EXPECT_EQ(bySpan.calls, byStamps.calls);
  ASSERT_FALSE(bySpan.calls.empty());
  EXPECT_NE(bySpan.calls[0].find("Dauer Schreiben: "), std::string::npos);
  EXPECT_NE(bySpan.calls[0].find(":08"), std::string::npos);
  EXPECT_NE(bySpan.calls[0].find(" Rate :25.000MByte/s"), std::string::npos);
}

}  // namespace
}  // namespace durchsatz
