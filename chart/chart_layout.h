#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_model.h"

namespace durchsatz {

// A rectangle in a renderer's pixels, y growing downwards.
struct PixelBox {
  double Left;
  double Top;
  double Right;
  double Bottom;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

// The model's numbers in a renderer's pixels; every renderer maps through this one.
class ChartFrame {
 public:
  ChartFrame(const ChartModel& chart, const PixelBox& plot) : chart_(chart), plot_(plot) {}
  double X(double position) const;
  double Y(double rate) const;  // clipped to the plot, so that a wide band stays inside
  const PixelBox& Plot() const { return plot_; }

 private:
  const ChartModel& chart_;
  PixelBox plot_;
};

// A line of the legend: a swatch in the series' colour and stroke, then its name.
struct LegendEntry {
  std::string Name;
  std::uint32_t Colour;
  bool Dashed;
  bool operator==(const LegendEntry&) const = default;
};

// Where each label goes, all inside the plot and, where there is any room, on none of the
// curves, rate lines, marks or other labels. A label's text starts `Padding` inside its box;
// the legend has one line (`LineHeight` high) per entry: a swatch `Swatch` wide, then the name.
struct ChartLayout {
  double LineHeight = 0;
  double Padding = 0;
  double Swatch = 0;
  std::vector<PixelBox> RateLabels;  // one for each of the model's rate lines
  std::vector<PixelBox> MarkLabels;  // one for each mark
  std::optional<PixelBox> Legend;    // when any phase has points and the plot has room
  std::vector<LegendEntry> LegendEntries;
};

// `textWidth` measures a text in the renderer's font, `lineHeight` one line of it (pixels).
ChartLayout PlaceLabels(const ChartFrame& frame, const ChartModel& chart, double lineHeight,
                        const std::function<double(const std::string&)>& textWidth);

// The right margin the last position tick needs, so that its label is not cut off.
double RightMargin(const ChartModel& chart, double lineHeight,
                   const std::function<double(const std::string&)>& textWidth);

}  // namespace durchsatz
