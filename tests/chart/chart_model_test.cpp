#include "chart/chart_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_series.h"
#include "os/os.h"
#include "tests/chart/medium_shapes.h"

namespace durchsatz {
namespace {

using shapes::Alternating;
using shapes::Bunched;
using shapes::MeanRate;
using shapes::Steady;

std::vector<std::string> Labels(const ChartAxis& axis) {
  std::vector<std::string> labels;
  for (const ChartTick& tick : axis.Ticks) labels.push_back(tick.Label);
  return labels;
}

// Each phase's rate is its blocks over its time, whatever the curve's points average to on
// the position axis; the curve still shows the shape, its fast part at its own level.
TEST(ChartModel, RateLinesStandAtEachPhasesBlocksOverItsTime) {
  struct Case {
    const char* name;
    std::vector<double> write;
    std::vector<double> read;
    double fastest;  // the shape's fastest rate, which the curve must reach
    const char* writeLabel;
  };
  const Case cases[] = {
      {"steady", Steady(2000, 543), Steady(2000, 3000), 543, "Schreiben: 543 MByte/s"},
      {"fast for 200, then 80", Steady(4000, 5700, 200, 80), Steady(4000, 1000), 5700,
       "Schreiben: 84,1 MByte/s"},
      {"fast and slow by turns", Alternating(4000, 300, 3000, 300), Bunched(4000, 64, 0.02), 3000,
       "Schreiben: 569 MByte/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartModel chart = BuildChart(c.write, c.read);
    ASSERT_EQ(chart.Rates.size(), 2u);
    EXPECT_EQ(chart.Rates[0].Traced, Phase::Write);
    EXPECT_DOUBLE_EQ(chart.Rates[0].Rate, MeanRate(c.write));
    EXPECT_EQ(chart.Rates[0].Label, c.writeLabel);
    EXPECT_EQ(chart.Rates[1].Traced, Phase::Read);
    EXPECT_DOUBLE_EQ(chart.Rates[1].Rate, MeanRate(c.read));
    EXPECT_EQ(chart.Rates[1].Label.rfind("Lesen: ", 0), 0u) << chart.Rates[1].Label;
    const auto& points = chart.Series[0].Points;
    const double fastest = std::max_element(points.begin(), points.end(), [](auto& a, auto& b) {
                             return a.Rate < b.Rate;
                           })->Rate;
    EXPECT_NEAR(fastest, c.fastest, c.fastest * 0.1);
    EXPECT_GE(chart.Y.Max, fastest);
  }
}

// A phase that ended has the rate of its result (its own clock, with opening and closing);
// one without a result, or still running, its blocks so far over their time.
TEST(ChartModel, RateLinesTakeThePhasesResults) {
  const ChartModel ended = BuildChart(Steady(100, 400), Steady(100, 900), 0, {390.5, 880});
  ASSERT_EQ(ended.Rates.size(), 2u);
  EXPECT_EQ(ended.Rates[0].Label, "Schreiben: 391 MByte/s");
  EXPECT_EQ(ended.Rates[1].Label, "Lesen: 880 MByte/s");
  const ChartModel running = BuildChart(Steady(10, 40), {}, 4000);
  ASSERT_EQ(running.Rates.size(), 1u);
  EXPECT_NEAR(running.Rates[0].Rate, 40, 1e-9);
  EXPECT_EQ(running.Rates[0].Label, "Schreiben: 40,0 MByte/s");
  EXPECT_TRUE(BuildChart({}, {}).Rates.empty());
}

// Blocks that arrive in bunches (read ahead, or a queue's completions) are averaged over the
// phase's clock: the curve stays at the rate they had instead of leaping with each bunch.
TEST(ChartModel, CurveOfBunchedBlocksStaysAtTheirRate) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
  };
  const Case cases[] = {
      {"bunches of 7", Bunched(2000, 7, 0.0055)},
      {"bunches of 64", Bunched(4096, 64, 0.02)},
      {"steady", Steady(2000, 543)},
      {"the last few blocks read ahead", Steady(2010, 500, 2004, 50000)},
      {"short phase", Steady(30, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartModel chart = BuildChart({}, c.seconds);
    const double rate = chart.Rates.at(0).Rate;
    const std::vector<ChartPoint>& points = chart.Series[1].Points;
    ASSERT_GE(points.size(), 3u);
    for (const ChartPoint& point : points) {
      EXPECT_NEAR(point.Rate, rate, rate * 0.15) << point.Position;
      EXPECT_LE(point.Low, point.Rate);
      EXPECT_GE(point.High, point.Rate);
    }
    EXPECT_LE(chart.Y.Max, rate * 2.5) << "the band must not stretch the scale";
  }
}

// Each point stands in the middle of the blocks its span covered, at their rate; a span ends
// before the block that would take it past its share of the clock or, on a fast start, after
// twice its share of the blocks.
TEST(ChartSeries, EachPointStandsInTheMiddleOfItsSpan) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
    int spans;
    std::vector<std::pair<double, double>> positionsAndRates;
  };
  const Case cases[] = {
      {"steady, two spans", Steady(16, 1), 2, {{4, 1}, {12, 1}}},
      {"steady, three spans", Steady(24, 4), 3, {{4, 4}, {12, 4}, {20, 4}}},
      {"fast start",
       Steady(20, 64, 16, 1),
       4,
       {{5, 64}, {13, 64}, {16.5, 1}, {17.5, 1}, {18.5, 1}, {19.5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ChartPoint> points = SeriesPoints(c.seconds, c.spans);
    ASSERT_EQ(points.size(), c.positionsAndRates.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(points[i].Position, c.positionsAndRates[i].first, 1e-9);
      EXPECT_NEAR(points[i].Rate, c.positionsAndRates[i].second, 1e-9);
    }
  }
}

// The band holds the middle of the finer rates: one odd block does not stretch it to the top
// or the bottom, a rate that changes within a span widens it.
TEST(ChartModel, BandSpansTheMiddleOfTheFinerRates) {
  std::vector<double> oneStall = Steady(2000, 500);
  for (std::size_t block = 1000; block < oneStall.size(); ++block) oneStall[block] += 0.05;
  std::vector<double> oneBurst = Steady(2000, 500);
  for (std::size_t block = 1000; block < 1008; ++block) oneBurst[block] = oneBurst[999];
  struct Case {
    const char* name;
    std::vector<double> seconds;
    double widest;  // the widest High / Low of a point
    double widestAtLeast;
  };
  const Case cases[] = {
      {"steady", Steady(2000, 500), 1.01, 1},
      {"one block stalls 25 blocks' time", oneStall, 4, 1},
      {"eight blocks arrive at once", oneBurst, 4, 1},
      {"fast and slow by turns within each span", Alternating(4000, 16, 2000, 500), 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartModel chart = BuildChart({}, c.seconds);
    double widest = 1;
    for (const ChartPoint& point : chart.Series[1].Points) {
      widest = std::max(widest, point.High / point.Low);
    }
    EXPECT_LE(widest, c.widest);
    EXPECT_GE(widest, c.widestAtLeast);
  }
}

TEST(ChartModel, SlowdownMarkAndLineAgreeWithTheCurve) {
  const ChartModel chart = BuildChart(Steady(528, 1200, 128, 40), Steady(528, 3000));
  ASSERT_EQ(chart.Marks.size(), 1u);
  const ChartMark& mark = chart.Marks[0];
  EXPECT_EQ(mark.Traced, Phase::Write);
  EXPECT_NEAR(mark.Position, 128, 8);
  EXPECT_NEAR(mark.RateAfter, 40, 2);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(mark.Label.rfind("Schreibrate fällt nach ", 0), 0u) << mark.Label;
  EXPECT_NE(mark.Label.find("auf 40,0 MByte/s"), std::string::npos) << mark.Label;
  // The fast start must have points of its own at its own level, not vanish into a span
  // that mixes it with the slow part; only the span across the fall (26 blocks here) mixes.
  int before = 0;
  for (const ChartPoint& point : chart.Series[0].Points) {
    // Points within 20 blocks of the mark go unchecked, since their span may mix both rates.
    if (point.Position < mark.Position - 20) {
      ++before;
      EXPECT_NEAR(point.Rate, 1200, 120) << point.Position;
    } else if (point.Position > mark.Position + 20) {
      EXPECT_NEAR(point.Rate, 40, 4) << point.Position;
    }
  }
  EXPECT_GE(before, 3);
}

// The rate axis ends a little above the highest line, so that labels find room over it.
TEST(ChartModel, AxesRunToRoundGermanTicks) {
  struct Case {
    std::int64_t planned;
    std::vector<double> write;
    std::vector<std::string> x;
    std::vector<std::string> y;
  };
  const Case cases[] = {
      {4000,
       Steady(100, 2950),
       {"0", "500", "1.000", "1.500", "2.000", "2.500", "3.000", "3.500", "4.000"},
       {"0", "1.000", "2.000", "3.000", "4.000"}},
      {0,
       Steady(40, 2.2),
       {"0", "5", "10", "15", "20", "25", "30", "35", "40"},
       {"0,0", "0,5", "1,0", "1,5", "2,0", "2,5", "3,0"}},
      {0,
       {},
       {"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"},
       {"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planned);
    const ChartModel chart = BuildChart(c.write, {}, c.planned);
    EXPECT_EQ(Labels(chart.X), c.x);
    EXPECT_EQ(Labels(chart.Y), c.y);
    EXPECT_DOUBLE_EQ(chart.X.Max, chart.X.Ticks.back().Value);
    EXPECT_EQ(chart.Empty(), c.write.empty());
  }
}

// Two runs share one chart: a curve per run and phase, each run in its own colour, its
// reads dashed, and the axes wide and high enough for the larger run and the faster curve.
TEST(ChartModel, SeveralRunsShareOnePairOfAxes) {
  const std::vector<ChartPoint> small = SeriesPoints(Steady(1000, 500), 40);
  const std::vector<ChartPoint> large = SeriesPoints(Steady(4000, 2950), 40);
  const ChartModel chart = BuildRunsChart({{"01.01.2027 10:00 · Stick", 1000, small, small},
                                           {"02.01.2027 11:00 · SSD", 4000, large, {}}});
  struct Expected {
    const char* name;
    std::uint32_t colour;
    bool dashed;
  };
  const Expected expected[] = {{"01.01.2027 10:00 · Stick · Schreiben", RunColour(0), false},
                               {"01.01.2027 10:00 · Stick · Lesen", RunColour(0), true},
                               {"02.01.2027 11:00 · SSD · Schreiben", RunColour(1), false}};
  ASSERT_EQ(chart.Series.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chart.Series[i].Name, expected[i].name);
    EXPECT_EQ(chart.Series[i].Colour, expected[i].colour);
    EXPECT_EQ(chart.Series[i].Dashed, expected[i].dashed);
  }
  EXPECT_NE(RunColour(0), RunColour(1));
  EXPECT_EQ(chart.Series[2].Points.size(), large.size());
  EXPECT_EQ(chart.X.Min, 0);
  EXPECT_EQ(Labels(chart.X).back(), "4.000");
  EXPECT_GE(chart.Y.Max, 2950);
  EXPECT_TRUE(chart.Rates.empty());
  EXPECT_TRUE(BuildRunsChart({}).Empty());
}

os::LocalDate Day(int day, int month = 1, int year = 2027) { return {year, month, day}; }
os::LocalTimeOfDay At(int hour, int minute = 0) { return {hour, minute, 0, 0}; }

// A drive's rate over the dates of its runs: the points in the order of time, the axis from a
// round date before the first to one after the last, its ticks in German dates (weeks from a
// Monday), with the time of day where the runs lie within a day.
TEST(ChartModel, RatesOverDatesRunAlongADateAxis) {
  struct Case {
    const char* name;
    std::vector<DatedRate> rates;
    std::vector<double> rateOrder;
    std::string firstTick;
    std::string lastTick;
  };
  const Case cases[] = {
      {"three days, out of order",
       {{Day(3), At(12), 300}, {Day(1), At(9), 100}, {Day(2), At(18), 200}},
       {100, 200, 300},
       "01.01.2027",
       "04.01.2027"},
      {"one afternoon",
       {{Day(2), At(14, 10), 500}, {Day(2), At(16, 50), 450}},
       {500, 450},
       "02.01.2027 14:00",
       "02.01.2027 17:00"},
      {"across a year's end",
       {{Day(20, 12, 2026), At(8), 90}, {Day(10, 1, 2027), At(8), 80}},
       {90, 80},
       "14.12.2026",
       "11.01.2027"},
      {"one run alone", {{Day(2), At(10), 70}}, {70}, "02.01.2027 09:00", "02.01.2027 11:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartModel chart = BuildDatedChart(c.rates, "SEQ1M Q8T1 Lesen");
    EXPECT_EQ(chart.XTitle, kChartDateTitle);
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.Series[0].Name, "SEQ1M Q8T1 Lesen");
    EXPECT_TRUE(chart.Series[0].Dots);
    std::vector<double> order;
    for (const ChartPoint& point : chart.Series[0].Points) {
      order.push_back(point.Rate);
      EXPECT_GT(point.Position, chart.X.Min);
      EXPECT_LT(point.Position, chart.X.Max);
    }
    EXPECT_EQ(order, c.rateOrder);
    ASSERT_GE(chart.X.Ticks.size(), 2u);
    EXPECT_EQ(chart.X.Ticks.front().Label, c.firstTick);
    EXPECT_EQ(chart.X.Ticks.back().Label, c.lastTick);
    EXPECT_LE(chart.X.Ticks.size(), 7u);
    EXPECT_GE(chart.Y.Max, c.rateOrder[0]);
  }
}

}  // namespace
}  // namespace durchsatz
