#include "win32/toolbox/chart_painter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win32/gdi_object.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

using durchsatz::ChartModel;
using durchsatz::Phase;

COLORREF ColourOf(Phase phase) {
  return phase == Phase::Write ? RGB(0x1f, 0x5f, 0xbf) : RGB(0xe0, 0x70, 0x00);
}

// GDI has no translucent fill; on the white ground the band's colour is the line's, mostly
// white.
COLORREF BandOf(Phase phase) {
  const COLORREF line = ColourOf(phase);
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
  int operator()(int pixels) const { return std::max(1, MulDiv(pixels, dpi_, 96)); }

 private:
  int dpi_;
};

// The plot's area inside the control, room left for the tick labels and titles.
class Mapping {
 public:
  Mapping(const ChartModel& chart, const RECT& area) : chart_(chart), area_(area) {}
  int X(double position) const {
    return area_.left +
           static_cast<int>((area_.right - area_.left) * position / chart_.X.Max + 0.5);
  }
  int Y(double rate) const {
    return area_.bottom -
           static_cast<int>(
               (area_.bottom - area_.top) * std::min(rate, chart_.Y.Max) / chart_.Y.Max + 0.5);
  }
  const RECT& Area() const { return area_; }

 private:
  const ChartModel& chart_;
  RECT area_;
};

GdiObject<HPEN> SolidPen(COLORREF colour, int width) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  return GdiObject<HPEN>(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                      static_cast<DWORD>(width), &brush, 0, nullptr));
}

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
  const RECT& area = map.Area();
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
  const RECT& area = map.Area();
  const GdiObject<HPEN> axis(CreatePen(PS_SOLID, 1, kAxisColour));
  const SelectedObject pen(dc, axis.get());
  Line(dc, area.left, area.bottom, area.right, area.bottom);
  Line(dc, area.left, area.bottom, area.left, area.top);
  for (const auto& tick : chart.X.Ticks) {
    const std::wstring label = WideText(tick.Label);
    Text(dc, map.X(tick.Value) - TextSize(dc, label).cx / 2, area.bottom + scale(2), label,
         kAxisColour);
  }
  for (const auto& tick : chart.Y.Ticks) {
    const std::wstring label = WideText(tick.Label);
    Text(dc, area.left - scale(6) - TextSize(dc, label).cx, map.Y(tick.Value) - lineHeight / 2,
         label, kAxisColour);
  }
  const std::wstring xTitle = WideText(durchsatz::kChartXTitle);
  Text(dc, (area.left + area.right - TextSize(dc, xTitle).cx) / 2,
       area.bottom + lineHeight + scale(4), xTitle, kAxisColour);
  // The rate's title upright along the axis: the same face, turned a quarter to the left.
  LOGFONTW turned{};
  GetObjectW(font, sizeof turned, &turned);
  turned.lfEscapement = turned.lfOrientation = 900;
  const GdiObject<HFONT> upright(CreateFontIndirectW(&turned));
  const SelectedObject uprightFont(dc, upright.get());
  const std::wstring yTitle = WideText(durchsatz::kChartYTitle);
  Text(dc, scale(2), (area.top + area.bottom + TextSize(dc, yTitle).cx) / 2, yTitle, kAxisColour);
}

std::vector<POINT> LinePoints(const durchsatz::ChartSeries& series, const Mapping& map) {
  std::vector<POINT> line;
  for (const auto& point : series.Points)
    line.push_back({map.X(point.Position), map.Y(point.Rate)});
  return line;
}

void DrawBand(HDC dc, const durchsatz::ChartSeries& series, const Mapping& map) {
  if (series.Points.size() < 2) return;
  std::vector<POINT> outline;
  for (const auto& point : series.Points) {
    outline.push_back({map.X(point.Position), map.Y(point.High)});
  }
  for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
    outline.push_back({map.X(point->Position), map.Y(point->Low)});
  }
  const GdiObject<HBRUSH> band(CreateSolidBrush(BandOf(series.Traced)));
  const SelectedObject brush(dc, band.get());
  const SelectedObject pen(dc, GetStockObject(NULL_PEN));
  Polygon(dc, outline.data(), static_cast<int>(outline.size()));
}

void DrawLine(HDC dc, const durchsatz::ChartSeries& series, const Mapping& map,
              const Scale& scale) {
  if (series.Points.empty()) return;
  const std::vector<POINT> line = LinePoints(series, map);
  const GdiObject<HPEN> stroke = SolidPen(ColourOf(series.Traced), scale(2));
  const SelectedObject pen(dc, stroke.get());
  if (line.size() == 1) {
    Line(dc, line[0].x, line[0].y, line[0].x, line[0].y);
  } else {
    Polyline(dc, line.data(), static_cast<int>(line.size()));
  }
}

void DrawLegend(HDC dc, const Mapping& map, int lineHeight, const Scale& scale) {
  const RECT& area = map.Area();
  int y = area.top + scale(4);
  for (const Phase phase : {Phase::Write, Phase::Read}) {
    const std::wstring name = WideText(durchsatz::SeriesName(phase));
    const int x = area.right - TextSize(dc, name).cx - scale(40);
    const GdiObject<HPEN> stroke = SolidPen(ColourOf(phase), scale(3));
    {
      const SelectedObject pen(dc, stroke.get());
      Line(dc, x, y + lineHeight / 2, x + scale(28), y + lineHeight / 2);
    }
    Text(dc, x + scale(34), y, name, RGB(0x22, 0x22, 0x22));
    y += lineHeight + scale(2);
  }
}

void DrawMarks(HDC dc, const ChartModel& chart, const Mapping& map, int lineHeight,
               const Scale& scale) {
  const RECT& area = map.Area();
  int entry = 0;
  for (const auto& mark : chart.Marks) {
    const int x = map.X(mark.Position);
    {
      const GdiObject<HPEN> dashed = DashedPen(kMarkColour, scale(1));
      const SelectedObject pen(dc, dashed.get());
      Line(dc, x, area.top, x, area.bottom);
    }
    const GdiObject<HBRUSH> dot(CreateSolidBrush(kMarkColour));
    {
      const SelectedObject brush(dc, dot.get());
      const SelectedObject pen(dc, GetStockObject(NULL_PEN));
      const int y = map.Y(mark.RateAfter), r = scale(5);
      Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
    }
    const std::wstring label = WideText(mark.Label);
    const int width = TextSize(dc, label).cx;
    int at = x + scale(8);
    if (at + width > area.right) at = std::max<int>(area.left + scale(4), x - scale(8) - width);
    const int y = area.top + (2 + entry++) * (lineHeight + scale(2)) + scale(8);
    const RECT behind{at - scale(2), y, at + width + scale(2), y + lineHeight};
    FillRect(dc, &behind, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Text(dc, at, y, label, kMarkColour);
  }
}

}  // namespace

void PaintChart(HDC dc, const RECT& area, const ChartModel& chart, HFONT font, UINT dpi) {
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const SelectedObject chosenFont(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int lineHeight = metrics.tmHeight;
  const Scale scale(dpi);
  int widest = 0;
  for (const auto& tick : chart.Y.Ticks) {
    widest = std::max<int>(widest, TextSize(dc, WideText(tick.Label)).cx);
  }
  const RECT plot{area.left + widest + 2 * lineHeight + scale(8), area.top + lineHeight,
                  area.right - lineHeight, area.bottom - 3 * lineHeight};
  if (plot.right - plot.left < scale(20) || plot.bottom - plot.top < scale(20)) return;
  const Mapping map(chart, plot);
  DrawGrid(dc, chart, map);
  DrawAxes(dc, chart, map, font, lineHeight, scale);
  // Both bands first: GDI's bands are opaque and would hide the other phase's line.
  for (const auto& series : chart.Series) DrawBand(dc, series, map);
  for (const auto& series : chart.Series) DrawLine(dc, series, map, scale);
  DrawLegend(dc, map, lineHeight, scale);
  DrawMarks(dc, chart, map, lineHeight, scale);
  if (chart.Empty()) {
    const std::wstring none = WideText(durchsatz::kChartNoData);
    RECT middle = plot;
    SetTextColor(dc, RGB(0x66, 0x66, 0x66));
    DrawTextW(dc, none.c_str(), static_cast<int>(none.size()), &middle,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
