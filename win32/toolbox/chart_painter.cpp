/*
 * Draws a chart model on a white ground with GDI calls, back to front. PaintChart measures text in
 * the given font, sets the plot's margins from it and builds a ChartFrame that turns positions and
 * rates into coordinates; Mapping rounds these to whole pixels for the drawing helpers. Grid and
 * axes come first, then bands, rate lines, curves and marks, then the labels and the legend on
 * white boxes. The helpers select their own pens and brushes but rely on the font and the
 * transparent text background set in PaintChart.
 */
#include "win32/toolbox/chart_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "win32/gdi_object.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

using durchsatz::ChartFrame;
using durchsatz::ChartLayout;
using durchsatz::ChartModel;
using durchsatz::Phase;
using durchsatz::PixelBox;

// The model keeps red in the high byte, while a COLORREF keeps it in the low one: 0x102030 becomes
// 0x302010.
COLORREF ColourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}
COLORREF ColourOf(Phase phase) { return ColourOf(durchsatz::PhaseColour(phase)); }

// GDI has no translucent fill; on the white ground the band's colour is the line's, mostly
// white.
COLORREF BandOf(std::uint32_t rgb) {
  const COLORREF line = ColourOf(rgb);
  // Keeps 15 percent of each part's distance from white. A part of 0 becomes 255 - 38 = 217, and
  // 255 stays 255.
  const auto faint = [](BYTE part) { return static_cast<BYTE>(255 - (255 - part) * 15 / 100); };
  return RGB(faint(GetRValue(line)), faint(GetGValue(line)), faint(GetBValue(line)));
}

constexpr COLORREF kMarkColour = RGB(0xc8, 0x10, 0x2e);
constexpr COLORREF kGridColour = RGB(0xe4, 0xe4, 0xe4);
constexpr COLORREF kAxisColour = RGB(0x33, 0x33, 0x33);

// The picture's pixels at the screen's density: `pixels` at 96 dpi.
class Scale {
 public:
  explicit Scale(UINT dpi) : dpi_(static_cast<int>(dpi)) {}
  // Never less than 1, so that a thin line or gap does not vanish. At 144 dpi, 2 becomes 3.
  int operator()(int pixels) const { return std::max(1, MulDiv(pixels, dpi_, 96)); }

 private:
  int dpi_;
};

// The model's pixels, rounded to GDI's whole ones.
class Mapping {
 public:
  explicit Mapping(const ChartFrame& frame) : frame_(frame) {}
  int X(double position) const { return Round(frame_.X(position)); }
  int Y(double rate) const { return Round(frame_.Y(rate)); }
  RECT Area() const { return Rect(frame_.Plot()); }
  static int Round(double pixels) { return static_cast<int>(std::lround(pixels)); }
  static RECT Rect(const PixelBox& box) {
    return {Round(box.Left), Round(box.Top), Round(box.Right), Round(box.Bottom)};
  }

 private:
  // Only a reference, so the frame must outlive the mapping.
  const ChartFrame& frame_;
};

GdiObject<HPEN> SolidPen(COLORREF colour, int width) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  return GdiObject<HPEN>(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                      static_cast<DWORD>(width), &brush, 0, nullptr));
}

// A geometric pen keeps its dashes at widths above one pixel, which a plain CreatePen pen does
// not. The flat ends keep the dashes from growing into the gaps.
GdiObject<HPEN> DashedPen(COLORREF colour, int width) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  return GdiObject<HPEN>(ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT,
                                      static_cast<DWORD>(width), &brush, 0, nullptr));
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Text with its top left corner at (x, y).
void Text(HDC dc, int x, int y, const std::wstring& text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void DrawGrid(HDC dc, const ChartModel& chart, const Mapping& map) {
  const RECT area = map.Area();
  // Declared before its selection, here and in the other helpers: locals are destroyed in reverse
  // order, so the selection ends before the pen goes. GDI does not delete a pen that is still
  // selected.
  const GdiObject<HPEN> grid(CreatePen(PS_SOLID, 1, kGridColour));
  const SelectedObject pen(dc, grid.get());
  for (const auto& tick : chart.X.Ticks) {
    Line(dc, map.X(tick.Value), area.top, map.X(tick.Value), area.bottom);
  }
  for (const auto& tick : chart.Y.Ticks) {
    Line(dc, area.left, map.Y(tick.Value), area.right, map.Y(tick.Value));
  }
}

void DrawAxes(HDC dc, const ChartModel& chart, const Mapping& map, HFONT font, int lineHeight,
              const Scale& scale) {
  const RECT area = map.Area();
  const GdiObject<HPEN> axis(CreatePen(PS_SOLID, 1, kAxisColour));
  const SelectedObject pen(dc, axis.get());
  Line(dc, area.left, area.bottom, area.right, area.bottom);
  Line(dc, area.left, area.bottom, area.left, area.top);
  // On a narrow plot every other label gives way rather than run into its neighbour.
  int free = area.left - lineHeight;
  for (const auto& tick : chart.X.Ticks) {
    const std::wstring label = WideText(tick.Label);
    const int width = TextSize(dc, label).cx, left = map.X(tick.Value) - width / 2;
    // Relies on ticks that run from left to right. With a line height of 16, a label that ends at
    // 100 lets the next one start at 108 at the earliest; one that would start sooner is left out,
    // though its grid line stays.
    if (left < free) continue;
    Text(dc, left, area.bottom + scale(2), label, kAxisColour);
    free = left + width + lineHeight / 2;
  }
  for (const auto& tick : chart.Y.Ticks) {
    const std::wstring label = WideText(tick.Label);
    // Right-aligned: the label's own width is taken off, so that all of them end at the same
    // distance from the axis.
    Text(dc, area.left - scale(6) - TextSize(dc, label).cx, map.Y(tick.Value) - lineHeight / 2,
         label, kAxisColour);
  }
  const std::wstring xTitle = WideText(chart.XTitle);
  Text(dc, (area.left + area.right - TextSize(dc, xTitle).cx) / 2,
       area.bottom + lineHeight + scale(4), xTitle, kAxisColour);
  // The rate's title upright along the axis: the same face, turned a quarter to the left.
  LOGFONTW turned{};
  GetObjectW(font, sizeof turned, &turned);
  // In tenths of a degree, so 900 is a quarter turn. Both fields get the same value, since GDI's
  // default graphics mode does not let them differ.
  turned.lfEscapement = turned.lfOrientation = 900;
  const GdiObject<HFONT> upright(CreateFontIndirectW(&turned));
  const SelectedObject uprightFont(dc, upright.get());
  const std::wstring yTitle = WideText(durchsatz::kChartYTitle);
  // The turned text climbs from its starting point, so it starts half its length below the middle.
  // With the plot from 20 to 220 and a title 100 long, it starts at 170 and ends at 70.
  Text(dc, scale(2), (area.top + area.bottom + TextSize(dc, yTitle).cx) / 2, yTitle, kAxisColour);
}

std::vector<POINT> LinePoints(const durchsatz::ChartSeries& series, const Mapping& map) {
  std::vector<POINT> line;
  for (const auto& point : series.Points)
    line.push_back({map.X(point.Position), map.Y(point.Rate)});
  return line;
}

void DrawBand(HDC dc, const durchsatz::ChartSeries& series, const Mapping& map) {
  // One point encloses no area.
  if (series.Points.size() < 2) return;
  std::vector<POINT> outline;
  for (const auto& point : series.Points) {
    outline.push_back({map.X(point.Position), map.Y(point.High)});
  }
  // The outline runs along the upper edge from first to last point and comes back along the lower
  // edge. Both passes in the same direction would make the polygon cross itself.
  for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
    outline.push_back({map.X(point->Position), map.Y(point->Low)});
  }
  const GdiObject<HBRUSH> band(CreateSolidBrush(BandOf(series.Colour)));
  const SelectedObject brush(dc, band.get());
  // Without this the polygon would get an outline in whatever pen is selected.
  const SelectedObject pen(dc, GetStockObject(NULL_PEN));
  Polygon(dc, outline.data(), static_cast<int>(outline.size()));
}

void DrawLine(HDC dc, const durchsatz::ChartSeries& series, const Mapping& map,
              const Scale& scale) {
  if (series.Points.empty()) return;
  const std::vector<POINT> line = LinePoints(series, map);
  const COLORREF colour = ColourOf(series.Colour);
  {
    const GdiObject<HPEN> stroke =
        series.Dashed ? DashedPen(colour, scale(2)) : SolidPen(colour, scale(2));
    const SelectedObject pen(dc, stroke.get());
    // Polyline needs at least two points, so a lone one takes another way.
    if (line.size() == 1) {
      Line(dc, line[0].x, line[0].y, line[0].x, line[0].y);
    } else {
      Polyline(dc, line.data(), static_cast<int>(line.size()));
    }
  }
  if (!series.Dots) return;
  const GdiObject<HBRUSH> dot(CreateSolidBrush(colour));
  const SelectedObject brush(dc, dot.get());
  const SelectedObject pen(dc, GetStockObject(NULL_PEN));
  // The dot's box runs from r before the point to r + 1 after it, because GDI leaves out the right
  // and bottom edges. At 96 dpi that is from -4 to +5, with the point in the middle.
  const int r = scale(4);
  for (const POINT& point : line)
    Ellipse(dc, point.x - r, point.y - r, point.x + r + 1, point.y + r + 1);
}

void DrawRateLine(HDC dc, const durchsatz::ChartRateLine& line, const Mapping& map,
                  const Scale& scale) {
  const RECT area = map.Area();
  // The line has the colour of the phase it is traced to, and so does its label in PaintChart.
  const GdiObject<HPEN> dashed = DashedPen(ColourOf(line.Traced), scale(1));
  const SelectedObject pen(dc, dashed.get());
  Line(dc, area.left, map.Y(line.Rate), area.right, map.Y(line.Rate));
}

void DrawMark(HDC dc, const durchsatz::ChartMark& mark, const Mapping& map, const Scale& scale) {
  const RECT area = map.Area();
  // The dashed line and the dot share this x, so rounding cannot set them apart. The line spans
  // the plot's height; the dot sits on it at the rate after the mark.
  const int x = map.X(mark.Position);
  {
    const GdiObject<HPEN> dashed = DashedPen(kMarkColour, scale(1));
    const SelectedObject pen(dc, dashed.get());
    Line(dc, x, area.top, x, area.bottom);
  }
  const GdiObject<HBRUSH> dot(CreateSolidBrush(kMarkColour));
  const SelectedObject brush(dc, dot.get());
  const SelectedObject pen(dc, GetStockObject(NULL_PEN));
  const int y = map.Y(mark.RateAfter), r = scale(5);
  Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
}

// A label's text on a white ground, in the box the layout gave it.
void DrawLabel(HDC dc, const PixelBox& box, const ChartLayout& layout, const std::string& text,
               COLORREF colour) {
  const RECT behind = Mapping::Rect(box);
  // The ground hides the lines already drawn beneath, so labels must come after them.
  FillRect(dc, &behind, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Text(dc, Mapping::Round(box.Left + layout.Padding), Mapping::Round(box.Top + layout.Padding),
       WideText(text), colour);
}

void DrawLegend(HDC dc, const ChartLayout& layout, const Scale& scale) {
  // The layout may hold no legend, and the box must not be read then.
  if (!layout.Legend) return;
  const RECT box = Mapping::Rect(*layout.Legend);
  {
    const GdiObject<HPEN> frame(CreatePen(PS_SOLID, 1, RGB(0xcc, 0xcc, 0xcc)));
    const SelectedObject pen(dc, frame.get());
    const SelectedObject brush(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
  }
  const int left = Mapping::Round(layout.Legend->Left + layout.Padding);
  const int swatch = Mapping::Round(layout.Swatch);
  // Kept as a fraction and rounded afresh for each row, so that errors do not add up. Rows 17.5
  // high would start at 0, 18 and 35 rather than at 0, 18 and 36.
  double top = layout.Legend->Top + layout.Padding;
  for (const durchsatz::LegendEntry& entry : layout.LegendEntries) {
    const int y = Mapping::Round(top), middle = Mapping::Round(top + layout.LineHeight / 2);
    const COLORREF colour = ColourOf(entry.Colour);
    const GdiObject<HPEN> stroke =
        entry.Dashed ? DashedPen(colour, scale(3)) : SolidPen(colour, scale(3));
    {
      const SelectedObject pen(dc, stroke.get());
      Line(dc, left, middle, left + swatch, middle);
    }
    Text(dc, left + swatch + Mapping::Round(layout.Padding), y, WideText(entry.Name),
         RGB(0x22, 0x22, 0x22));
    top += layout.LineHeight;
  }
}

}  // namespace

void PaintChart(HDC dc, const RECT& area, const ChartModel& chart, HFONT font, UINT dpi) {
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Must come before the first measurement: the line height and all text widths below are those of
  // the font selected here.
  const SelectedObject chosenFont(dc, font);
  // Text drawn straight onto the picture then leaves the grid and lines around its letters
  // visible.
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int lineHeight = metrics.tmHeight;
  const Scale scale(dpi);
  const auto textWidth = [dc](const std::string& text) -> double {
    return TextSize(dc, WideText(text)).cx;
  };
  double widest = 0;
  for (const auto& tick : chart.Y.Ticks) widest = std::max(widest, textWidth(tick.Label));
  // The left margin holds the upright title and the widest rate label, the bottom one the tick
  // labels and the title below them. At 96 dpi, with a line height of 16 and a widest label of 30,
  // the plot starts 30 + 32 + 8 = 70 pixels from the left and ends 48 above the bottom.
  const PixelBox plot{area.left + widest + 2 * lineHeight + scale(8),
                      static_cast<double>(area.top + lineHeight),
                      area.right - std::ceil(durchsatz::RightMargin(chart, lineHeight, textWidth)),
                      static_cast<double>(area.bottom - 3 * lineHeight)};
  // Margins can use up a small window and even make the plot's size negative. The area then stays
  // plain white, and no frame is built on such a box.
  if (plot.Width() < scale(20) || plot.Height() < scale(20)) return;
  const ChartFrame frame(chart, plot);
  const Mapping map(frame);
  const ChartLayout layout = durchsatz::PlaceLabels(frame, chart, lineHeight, textWidth);
  DrawGrid(dc, chart, map);
  DrawAxes(dc, chart, map, font, lineHeight, scale);
  // Both bands first: GDI's bands are opaque and would hide the other phase's line.
  for (const auto& series : chart.Series) DrawBand(dc, series, map);
  for (const auto& rate : chart.Rates) DrawRateLine(dc, rate, map, scale);
  for (const auto& series : chart.Series) DrawLine(dc, series, map, scale);
  for (const auto& mark : chart.Marks) DrawMark(dc, mark, map, scale);
  // The layout's labels are matched to the model's by index alone, so PlaceLabels has to give one
  // box per rate, and likewise one per mark, in the same order.
  for (std::size_t i = 0; i < chart.Rates.size(); ++i) {
    DrawLabel(dc, layout.RateLabels[i], layout, chart.Rates[i].Label,
              ColourOf(chart.Rates[i].Traced));
  }
  for (std::size_t i = 0; i < chart.Marks.size(); ++i) {
    DrawLabel(dc, layout.MarkLabels[i], layout, chart.Marks[i].Label, kMarkColour);
  }
  DrawLegend(dc, layout, scale);
  // The notice goes on top of the axes and grid, which are drawn for an empty chart too.
  if (chart.Empty()) {
    const std::wstring none = WideText(durchsatz::kChartNoData);
    RECT middle = map.Area();
    SetTextColor(dc, RGB(0x66, 0x66, 0x66));
    DrawTextW(dc, none.c_str(), static_cast<int>(none.size()), &middle,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
