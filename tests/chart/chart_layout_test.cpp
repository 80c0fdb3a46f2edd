/*
 * Lays out chart labels for made-up block timings and checks where they land in pixels. Each test
 * builds a chart model from per-block times, run points or dated rates; most then wrap it in a
 * frame that turns positions and rates into pixels and ask for the label boxes. Text widths come
 * from small lambdas instead of a real font, so the results depend on no installed typeface. The
 * broadest test crosses every screen with every shape, while the others fix a single property on
 * the picture's plot or on the model alone.
 */
#include "chart/chart_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/chart_series.h"
#include "tests/chart/medium_shapes.h"

namespace durchsatz {
namespace {

using shapes::Alternating;
using shapes::Bunched;
using shapes::Steady;

// Pixel sizes that belong together: the 200 % row doubles every number of the window row, text
// size included, so a layout with a fixed pixel distance in it meets different proportions there.
struct Screen {
  const char* name;
  PixelBox plot;
  double lineHeight;
  double characterWidth;
};

// The picture file's plot, the window's at its usual size and at twice the density.
const Screen kScreens[] = {
    {"picture", {90, 86, 936, 470}, 18, 7.8},
    {"window", {62, 17, 623, 232}, 17, 7.2},
    {"window at 200 %", {124, 34, 1246, 464}, 34, 14.4},
};

struct Shape {
  const char* name;
  std::vector<double> write;
  std::vector<double> read;
  // With 0 the position axis ends with the blocks given; a larger count stretches it to the plan,
  // so 700 written blocks of 1000 leave the right part of the plot without a curve.
  std::int64_t planned;
  bool narrowBands;  // else a rate's label may leave its line to keep off the bands
};

std::vector<Shape> Shapes() {
  return {
      {"steady", Steady(2000, 543), Steady(2000, 600), 0, true},
      {"fast for 200, then 80", Steady(4000, 5700, 200, 80), Steady(4000, 1000), 0, true},
      {"fast cache, then a slow tail, read in bunches", Steady(4000, 3300, 250, 820),
       Bunched(4096, 64, 0.02), 0, false},
      {"fast and slow by turns", Alternating(4000, 300, 3000, 300),
       Alternating(4000, 37, 2000, 500), 0, false},
      {"a fall near the end", Steady(1000, 1200, 900, 40), Steady(1000, 1250), 0, true},
      {"a write still running", Steady(700, 3800), {}, 1000, true},
  };
}

// Strict on all four sides, so a line that only touches a label's edge does not count as covering
// it.
bool Inside(double x, double y, const PixelBox& box) {
  return x > box.Left && x < box.Right && y > box.Top && y < box.Bottom;
}

// Whether a line of the data passes through the box, checked every half pixel along it.
bool Covers(const PixelBox& box, double x1, double y1, double x2, double y2) {
  // The added 1 keeps the divisor above zero for a line of no length and the spacing below half a
  // pixel: a length of 10 gives 21 steps of about 0.48.
  const auto steps = static_cast<int>(2 * std::hypot(x2 - x1, y2 - y1)) + 1;
  for (int step = 0; step <= steps; ++step) {
    const double share = static_cast<double>(step) / steps;
    if (Inside(x1 + (x2 - x1) * share, y1 + (y2 - y1) * share, box)) return true;
  }
  return false;
}

// The order fixes the index shown in a failure's trace: rate labels, then mark labels, then the
// legend, so with two rates and one mark the legend is 3.
std::vector<PixelBox> Boxes(const ChartLayout& layout) {
  std::vector<PixelBox> boxes = layout.RateLabels;
  boxes.insert(boxes.end(), layout.MarkLabels.begin(), layout.MarkLabels.end());
  if (layout.Legend) boxes.push_back(*layout.Legend);
  return boxes;
}

// Every label lies inside the plot and on none of the curves, rate lines, marks or other
// labels, on the picture and in the window alike.
TEST(ChartLayout, LabelsCoverNoDataAndStayInsideThePlot) {
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const auto width = [&](const std::string& text) {
      double characters = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and add
      // nothing, so "ä" is one character wide.
      for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return characters * screen.characterWidth;
    };
    for (const Shape& shape : Shapes()) {
      SCOPED_TRACE(shape.name);
      const ChartModel chart = BuildChart(shape.write, shape.read, shape.planned);
      const ChartFrame frame(chart, screen.plot);
      const ChartLayout layout = PlaceLabels(frame, chart, screen.lineHeight, width);
      // The loops below look only at boxes that exist, so a label left out would pass unnoticed
      // without these counts.
      ASSERT_EQ(layout.RateLabels.size(), chart.Rates.size());
      ASSERT_EQ(layout.MarkLabels.size(), chart.Marks.size());
      ASSERT_TRUE(layout.Legend);
      const std::vector<PixelBox> boxes = Boxes(layout);
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const PixelBox& box = boxes[i];
        EXPECT_GE(box.Left, screen.plot.Left);
        EXPECT_LE(box.Right, screen.plot.Right);
        EXPECT_GE(box.Top, screen.plot.Top);
        EXPECT_LE(box.Bottom, screen.plot.Bottom);
        for (const ChartSeries& series : chart.Series) {
          // Starts at 1 to pair each point with the one before it; a series with no points or just
          // one has no segment to check, as with the reads of the running write.
          for (std::size_t p = 1; p < series.Points.size(); ++p) {
            const ChartPoint& a = series.Points[p - 1];
            const ChartPoint& b = series.Points[p];
            EXPECT_FALSE(Covers(box, frame.X(a.Position), frame.Y(a.Rate), frame.X(b.Position),
                                frame.Y(b.Rate)))
                << SeriesName(series.Traced) << " at " << a.Position;
          }
        }
        for (const ChartRateLine& line : chart.Rates) {
          EXPECT_FALSE(Covers(box, screen.plot.Left, frame.Y(line.Rate), screen.plot.Right,
                              frame.Y(line.Rate)))
              << line.Label;
        }
        for (const ChartMark& mark : chart.Marks) {
          EXPECT_FALSE(Covers(box, frame.X(mark.Position), screen.plot.Top, frame.X(mark.Position),
                              screen.plot.Bottom))
              << mark.Label;
        }
        // Comparing only with earlier boxes takes each pair once and never a box with itself;
        // boxes that share just an edge pass.
        for (std::size_t j = 0; j < i; ++j) {
          EXPECT_FALSE(box.Left < boxes[j].Right && boxes[j].Left < box.Right &&
                       box.Top < boxes[j].Bottom && boxes[j].Top < box.Bottom)
              << "on label " << j;
        }
      }
    }
  }
}

// A rate's label stands by its line, so that the eye needs no legend to pair them.
TEST(ChartLayout, RateLabelsStandByTheirLines) {
  const auto width = [](const std::string& text) { return 7.8 * static_cast<double>(text.size()); };
  for (const Shape& shape : Shapes()) {
    if (!shape.narrowBands) continue;
    SCOPED_TRACE(shape.name);
    const ChartModel chart = BuildChart(shape.write, shape.read, shape.planned);
    const ChartFrame frame(chart, kScreens[0].plot);
    const ChartLayout layout = PlaceLabels(frame, chart, 18, width);
    for (std::size_t i = 0; i < chart.Rates.size(); ++i) {
      const double y = frame.Y(chart.Rates[i].Rate);
      const PixelBox& box = layout.RateLabels[i];
      // The nearer edge counts, so the label may stand above or below its line, at most two line
      // heights (36 pixels) away.
      EXPECT_LE(std::min(std::fabs(box.Top - y), std::fabs(box.Bottom - y)), 2 * 18)
          << chart.Rates[i].Label;
    }
  }
}

TEST(ChartLayout, RightMarginHoldsHalfTheLastPositionLabel) {
  const auto width = [](const std::string& text) { return 8.0 * static_cast<double>(text.size()); };
  // Five characters of 8 are 40 wide, half of that is 20, and the expected margin leaves 4 more;
  // the short axis below gets just the 16 handed in.
  EXPECT_DOUBLE_EQ(RightMargin(BuildChart(Steady(4000, 100), {}), 16, width), 24);  // "4.000"
  EXPECT_DOUBLE_EQ(RightMargin(BuildChart(Steady(4, 100), {}), 16, width), 16);
}

// The legend names every series of every run, in its colour and stroke, in the model's order.
TEST(ChartLayout, LegendNamesEverySeriesOfEveryRun) {
  const auto width = [](const std::string& text) { return 7.8 * static_cast<double>(text.size()); };
  const std::vector<ChartPoint> points = SeriesPoints(Steady(1000, 500), 40);
  const ChartModel chart =
      BuildRunsChart({{"A", 1000, points, points}, {"B", 1000, {}, points}, {"C", 1000, {}, {}}});
  const ChartLayout layout = PlaceLabels(ChartFrame(chart, kScreens[0].plot), chart, 18, width);
  // Run C has no points and gets no entry. B has only reads yet keeps the second colour, since
  // colours follow the run's place in the list and not the number of entries.
  const std::vector<LegendEntry> expected = {{"A · Schreiben", RunColour(0), false},
                                             {"A · Lesen", RunColour(0), true},
                                             {"B · Lesen", RunColour(1), true}};
  EXPECT_EQ(layout.LegendEntries, expected);
  ASSERT_TRUE(layout.Legend);
  EXPECT_GE(layout.Legend->Height(), 3 * 18);
  EXPECT_GE(layout.Legend->Width(), width("A · Schreiben"));
}

// A date axis starts where its first tick does, not at nought.
TEST(ChartLayout, DateAxisMapsItsFirstTickToThePlotsLeft) {
  const ChartModel chart = BuildDatedChart({{{2027, 1, 2}, {10, 0, 0, 0}, 70}}, "Lesen");
  const ChartFrame frame(chart, kScreens[0].plot);
  // The lone run at 10:00 still gets an axis with some width, so its two ends must fall on
  // opposite edges of the plot.
  EXPECT_DOUBLE_EQ(frame.X(chart.X.Min), kScreens[0].plot.Left);
  EXPECT_DOUBLE_EQ(frame.X(chart.X.Max), kScreens[0].plot.Right);
}

}  // namespace
}  // namespace durchsatz
