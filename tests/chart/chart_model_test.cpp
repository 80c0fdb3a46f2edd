#include "chart/chart_model.h"
#include "chart/chart_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace durchsatz {
namespace {

// Each block's completion time at `rate` blocks per second, `slowRate` from block `fallsAt`.
std::vector<double> Steady(std::int64_t blocks, double rate, std::int64_t fallsAt = -1,
                           double slowRate = 0) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    now += 1 / (fallsAt >= 0 && block >= fallsAt ? slowRate : rate);
    seconds.push_back(now);
  }
  return seconds;
}

// A cached read: bunches of blocks that the kernel read ahead arrive together, then the next
// bunch waits for the medium.
std::vector<double> Bunched(std::int64_t blocks, std::int64_t bunch, double wait) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    if (block % bunch == 0) now += wait;
    now += 0.00005;
    seconds.push_back(now);
  }
  return seconds;
}

std::vector<std::string> Labels(const ChartAxis& axis) {
  std::vector<std::string> labels;
  for (const ChartTick& tick : axis.Ticks) labels.push_back(tick.Label);
  return labels;
}

TEST(ChartModel, LineStaysAtTheRateTheBlocksReallyHad) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
  };
  const Case cases[] = {
      {"bunched read", Bunched(2000, 7, 0.0055)},
      {"steady write", Steady(2000, 543)},
      {"short phase", Steady(30, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double mean = static_cast<double>(c.seconds.size()) / c.seconds.back();
    const ChartModel chart = BuildChart({}, c.seconds);
    const std::vector<ChartPoint>& points = chart.Series[1].Points;
    ASSERT_GE(points.size(), 3u);
    for (const ChartPoint& point : points) {
      EXPECT_NEAR(point.Rate, mean, mean * 0.2) << point.Position;
      EXPECT_LE(point.Low, point.Rate);
      EXPECT_GE(point.High, point.Rate);
    }
    EXPECT_GE(chart.Y.Max, mean);
    EXPECT_LE(chart.Y.Max, mean * 2.5) << "the band must not stretch the scale";
  }
}

// Each point stands in the middle of the blocks its span covered, at their rate; a span ends
// after its share of the clock or, on a fast start, after twice its share of the blocks.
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
      {"fast start", Steady(20, 64, 16, 1), 4, {{5, 64}, {13.5, 6.4}, {18, 1}, {19.5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ChartPoint> points = SeriesPoints(c.seconds, c.spans);
    ASSERT_EQ(points.size(), c.positionsAndRates.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_DOUBLE_EQ(points[i].Position, c.positionsAndRates[i].first);
      EXPECT_DOUBLE_EQ(points[i].Rate, c.positionsAndRates[i].second);
    }
  }
}

TEST(ChartModel, BunchedBlocksShowOnlyInTheBand) {
  const ChartModel chart = BuildChart({}, Bunched(2000, 7, 0.0055));
  const auto& points = chart.Series[1].Points;
  const auto widest = std::max_element(points.begin(), points.end(),
                                       [](auto& a, auto& b) { return a.High < b.High; });
  EXPECT_GT(widest->High, 5 * widest->Rate);
}

TEST(ChartModel, SlowdownMarkAndLineAgreeWithTheCurve) {
  const ChartModel chart = BuildChart(Steady(528, 1200, 128, 40), Steady(528, 3000));
  ASSERT_EQ(chart.Marks.size(), 1u);
  const ChartMark& mark = chart.Marks[0];
  EXPECT_EQ(mark.Traced, Phase::Write);
  EXPECT_NEAR(mark.Position, 128, 8);
  EXPECT_NEAR(mark.RateAfter, 40, 2);
  EXPECT_EQ(mark.Label.rfind("Schreibrate fällt nach ", 0), 0u) << mark.Label;
  EXPECT_NE(mark.Label.find("auf 40,0 MByte/s"), std::string::npos) << mark.Label;
  // The fast start must have points of its own at its own level, not vanish into a span
  // that mixes it with the slow part; only the span across the fall (26 blocks here) mixes.
  int before = 0;
  for (const ChartPoint& point : chart.Series[0].Points) {
    if (point.Position < mark.Position - 20) {
      ++before;
      EXPECT_NEAR(point.Rate, 1200, 120) << point.Position;
    } else if (point.Position > mark.Position + 20) {
      EXPECT_NEAR(point.Rate, 40, 4) << point.Position;
    }
  }
  EXPECT_GE(before, 3);
}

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
       Steady(40, 2.5),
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

}  // namespace
}  // namespace durchsatz
