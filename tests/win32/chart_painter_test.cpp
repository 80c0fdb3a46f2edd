#include "win32/toolbox/chart_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "chart/chart_series.h"
#include "tests/chart/medium_shapes.h"

namespace {

using durchsatz::shapes::Alternating;

// The chart painted into a bitmap of its own, its pixels read back as 0xRRGGBB.
class Painting {
 public:
  Painting(const durchsatz::ChartModel& chart, int width, int height, UINT dpi)
      : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    const RECT area{0, 0, width, height};
    PaintChart(dc_, area, chart, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), dpi);
    GdiFlush();
    pixels_ = static_cast<const DWORD*>(bits);
  }
  ~Painting() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Painting(const Painting&) = delete;
  Painting& operator=(const Painting&) = delete;

  DWORD At(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFF; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  const DWORD* pixels_ = nullptr;
};

int LongestRowOf(const Painting& painting, DWORD colour) {
  int longest = 0;
  for (int y = 0; y < painting.Height(); ++y) {
    int count = 0;
    for (int x = 0; x < painting.Width(); ++x) count += painting.At(x, y) == colour;
    longest = std::max(longest, count);
  }
  return longest;
}

// The rate lines run across the plot in their phases' colours (the curves of these media run
// up and down), and nothing is drawn past the right edge, where the last position label would
// be cut off.
TEST(ChartPainter, DrawsTheRateLinesAndKeepsTheLastLabelWhole) {
  struct Case {
    int width, height;
    UINT dpi;
  };
  const Case cases[] = {{640, 300, 96}, {1280, 600, 192}};
  const durchsatz::ChartModel chart =
      durchsatz::BuildChart(Alternating(4000, 300, 3000, 300), Alternating(4000, 500, 2000, 400));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const Painting painting(chart, c.width, c.height, c.dpi);
    EXPECT_GE(LongestRowOf(painting, 0x1f5fbf), c.width * 2 / 5) << "the write's rate line";
    EXPECT_GE(LongestRowOf(painting, 0xe07000), c.width * 2 / 5) << "the read's rate line";
    for (int y = 0; y < c.height; ++y) {
      for (int x = c.width - 2; x < c.width; ++x) {
        ASSERT_EQ(painting.At(x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
  }
}

// Each run of a comparison draws its curve in its own colour: flat rates make rows of it.
TEST(ChartPainter, DrawsEveryRunsCurveInItsColour) {
  const auto flat = [](double rate) {
    return durchsatz::SeriesPoints(durchsatz::shapes::Steady(1000, rate), 40);
  };
  const durchsatz::ChartModel chart = durchsatz::BuildRunsChart(
      {{"01.01.2027 · Stick", 1000, flat(500), {}}, {"02.01.2027 · SSD", 1000, flat(2000), {}}});
  const Painting painting(chart, 640, 300, 96);
  for (const std::size_t run : {0u, 1u}) {
    SCOPED_TRACE(run);
    EXPECT_GE(LongestRowOf(painting, durchsatz::RunColour(run)), 640 * 2 / 5);
  }
}

}  // namespace
