#include "ui/chart_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "chart/chart_series.h"
#include "tests/chart/medium_shapes.h"

namespace {

using durchsatz::shapes::Alternating;

QImage Painted(const durchsatz::ChartModel& chart, QSize size) {
  ChartWidget widget;
  widget.resize(size);
  widget.SetChart(chart);
  QImage image(size, QImage::Format_RGB32);
  widget.render(&image);
  return image;
}

// Pixels of a row in about the colour `colour`, which antialiasing blends at the edges.
int PixelsLike(const QImage& image, int row, QColor colour) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) {
    const QColor pixel = image.pixelColor(x, row);
    count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                 std::abs(pixel.blue() - colour.blue()) <
             60;
  }
  return count;
}

// The rate lines run across the plot in their phases' colours (the curves of these media run
// up and down), and nothing is drawn past the
// widget's right edge, where the last position label would be cut off.
TEST(ChartWidget, DrawsTheRateLinesAndKeepsTheLastLabelWhole) {
  struct Case {
    QSize size;
  };
  const Case cases[] = {{{640, 300}}, {{320, 180}}, {{1280, 600}}};
  const durchsatz::ChartModel chart =
      durchsatz::BuildChart(Alternating(4000, 300, 3000, 300), Alternating(4000, 500, 2000, 400));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    const QImage image = Painted(chart, c.size);
    std::vector<int> longest(2, 0);
    for (int y = 0; y < image.height(); ++y) {
      longest[0] = std::max(longest[0], PixelsLike(image, y, QColor(0x1f5fbf)));
      longest[1] = std::max(longest[1], PixelsLike(image, y, QColor(0xe07000)));
    }
    EXPECT_GE(longest[0], c.size.width() * 2 / 5) << "the write's rate line";
    EXPECT_GE(longest[1], c.size.width() * 2 / 5) << "the read's rate line";
    for (int y = 0; y < image.height(); ++y) {
      for (int x = image.width() - 2; x < image.width(); ++x) {
        ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
      }
    }
  }
}

// Each run of a comparison draws its curve in its own colour: flat rates make rows of it.
TEST(ChartWidget, DrawsEveryRunsCurveInItsColour) {
  using durchsatz::RunColour;
  const auto flat = [](double rate) {
    return durchsatz::SeriesPoints(durchsatz::shapes::Steady(1000, rate), 40);
  };
  const durchsatz::ChartModel chart = durchsatz::BuildRunsChart(
      {{"01.01.2027 · Stick", 1000, flat(500), {}}, {"02.01.2027 · SSD", 1000, flat(2000), {}}});
  const QImage image = Painted(chart, {640, 300});
  for (const std::size_t run : {0u, 1u}) {
    SCOPED_TRACE(run);
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
      longest = std::max(longest, PixelsLike(image, y, QColor(RunColour(run))));
    }
    EXPECT_GE(longest, 640 * 2 / 5);
  }
}

}  // namespace
