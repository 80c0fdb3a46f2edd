#include "chart/chart_layout.h"

#include <algorithm>
#include <limits>

namespace durchsatz {
namespace {

struct Segment {
  double X1, Y1, X2, Y2;
};

bool Overlap(const PixelBox& a, const PixelBox& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

PixelBox Grown(const PixelBox& box, double by) {
  return {box.Left - by, box.Top - by, box.Right + by, box.Bottom + by};
}

// Whether the segment passes through the box: the segment clipped to the box's slabs
// (Liang and Barsky) keeps a piece.
bool Crosses(const Segment& s, const PixelBox& box) {
  double from = 0, to = 1;
  const double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1;
  const double steps[4] = {-dx, dx, -dy, dy};
  const double room[4] = {s.X1 - box.Left, box.Right - s.X1, s.Y1 - box.Top, box.Bottom - s.Y1};
  for (int side = 0; side < 4; ++side) {
    if (steps[side] == 0) {
      if (room[side] < 0) return false;
      continue;
    }
    const double at = room[side] / steps[side];
    if (steps[side] < 0) {
      from = std::max(from, at);
    } else {
      to = std::min(to, at);
    }
    if (from > to) return false;
  }
  return true;
}

// What a label must not cover (the lines of the data, the marks, the labels placed so far)
// and what it had better not cover (the faint bands).
class Obstacles {
 public:
  Obstacles(const ChartFrame& frame, const ChartModel& chart, double lineHeight)
      : plot_(frame.Plot()), clearance_(std::max(2.0, lineHeight / 8)) {
    for (const ChartSeries& series : chart.Series) AddSeries(frame, series);
    for (const ChartRateLine& line : chart.Rates) {
      lines_.push_back({plot_.Left, frame.Y(line.Rate), plot_.Right, frame.Y(line.Rate)});
    }
    for (const ChartMark& mark : chart.Marks) {
      const double x = frame.X(mark.Position), y = frame.Y(mark.RateAfter);
      lines_.push_back({x, plot_.Top, x, plot_.Bottom});
      placed_.push_back({x - 6, y - 6, x + 6, y + 6});  // the dot
    }
  }

  // Lower is better: anything outside the plot or on the data or a label counts far more
  // than the band.
  double Cost(const PixelBox& box) const {
    if (box.Left < plot_.Left || box.Right > plot_.Right || box.Top < plot_.Top ||
        box.Bottom > plot_.Bottom) {
      return std::numeric_limits<double>::infinity();
    }
    const PixelBox clear = Grown(box, clearance_);
    double cost = 0;
    for (const Segment& line : lines_) cost += Crosses(line, clear) ? 1000 : 0;
    // Text on text reads as neither, text on a line still reads.
    for (const PixelBox& label : placed_) cost += Overlap(label, clear) ? 3000 : 0;
    for (const PixelBox& band : bands_) cost += Overlap(band, box) ? 10 : 0;
    return cost;
  }

  void Place(const PixelBox& box) { placed_.push_back(box); }

 private:
  void AddSeries(const ChartFrame& frame, const ChartSeries& series) {
    const std::vector<ChartPoint>& points = series.Points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ChartPoint& a = points[i];
      const ChartPoint& b = points[std::min(i + 1, points.size() - 1)];
      lines_.push_back(
          {frame.X(a.Position), frame.Y(a.Rate), frame.X(b.Position), frame.Y(b.Rate)});
      bands_.push_back({std::min(frame.X(a.Position), frame.X(b.Position)),
                        std::min(frame.Y(a.High), frame.Y(b.High)),
                        std::max(frame.X(a.Position), frame.X(b.Position)),
                        std::max(frame.Y(a.Low), frame.Y(b.Low))});
    }
  }

  PixelBox plot_;
  double clearance_;  // pixels between a label and a line, for the line's width
  std::vector<Segment> lines_;
  std::vector<PixelBox> placed_;
  std::vector<PixelBox> bands_;
};

// The best of the candidates, in order of preference; a later tier pays a little for being
// farther from where the label belongs.
class Choice {
 public:
  explicit Choice(const Obstacles& obstacles) : obstacles_(obstacles) {}
  void Offer(const PixelBox& box, int tier) {
    const double cost = obstacles_.Cost(box) + 5.0 * tier;
    if (cost < cost_) cost_ = cost, best_ = box;
  }
  bool Free() const { return cost_ < 10; }
  bool Clear() const { return cost_ < 1000; }  // of the data, if perhaps on a band
  const PixelBox& Best() const { return best_; }

 private:
  const Obstacles& obstacles_;
  double cost_ = std::numeric_limits<double>::infinity();
  PixelBox best_{};
};

class Placer {
 public:
  Placer(const ChartFrame& frame, const ChartModel& chart, double lineHeight)
      : plot_(frame.Plot()), line_(lineHeight), obstacles_(frame, chart, lineHeight) {}

  // Just above or below its line, from the right end to the left, else anywhere.
  PixelBox NearLine(double y, double width, double height) {
    Choice choice(obstacles_);
    const double gap = line_ / 4;
    for (double left = Rightmost(width); left >= plot_.Left + gap; left -= line_) {
      choice.Offer({left, y - gap - height, left + width, y - gap}, 0);
      choice.Offer({left, y + gap, left + width, y + gap + height}, 0);
    }
    return Taken(Anywhere(choice, width, height));
  }

  // Beside the mark's dashed line, right of it where there is room, from the top down.
  PixelBox BesideMark(double x, double width, double height) {
    Choice choice(obstacles_);
    const double gap = line_ / 2;
    for (double top = plot_.Top + gap; top + height <= plot_.Bottom; top += line_ / 2) {
      choice.Offer({x + gap, top, x + gap + width, top + height}, 0);
      choice.Offer({x - gap - width, top, x - gap, top + height}, 1);
    }
    return Taken(Anywhere(choice, width, height));
  }

  // A corner, else anywhere the box covers no data, else nowhere.
  std::optional<PixelBox> Corner(double width, double height) {
    Choice choice(obstacles_);
    const double gap = line_ / 4;
    const double left = plot_.Left + gap, right = Rightmost(width);
    const double top = plot_.Top + gap, bottom = plot_.Bottom - gap - height;
    for (const double x : {right, left}) {
      for (const double y : {top, bottom}) choice.Offer({x, y, x + width, y + height}, 0);
    }
    const PixelBox& box = Anywhere(choice, width, height);
    if (!choice.Clear()) return std::nullopt;
    return Taken(box);
  }

 private:
  double Rightmost(double width) const { return plot_.Right - line_ / 4 - width; }

  const PixelBox& Anywhere(Choice& choice, double width, double height) {
    if (choice.Free()) return choice.Best();
    for (double top = plot_.Top + line_ / 4; top + height <= plot_.Bottom; top += line_ / 2) {
      for (double left = Rightmost(width); left >= plot_.Left; left -= line_) {
        choice.Offer({left, top, left + width, top + height}, 2);
      }
    }
    return choice.Best();
  }

  PixelBox Taken(const PixelBox& box) {
    obstacles_.Place(box);
    return box;
  }

  PixelBox plot_;
  double line_;
  Obstacles obstacles_;
};

}  // namespace

double ChartFrame::X(double position) const {
  return plot_.Left + plot_.Width() * (position - chart_.X.Min) / (chart_.X.Max - chart_.X.Min);
}

double ChartFrame::Y(double rate) const {
  return plot_.Bottom - plot_.Height() * std::clamp(rate, 0.0, chart_.Y.Max) / chart_.Y.Max;
}

ChartLayout PlaceLabels(const ChartFrame& frame, const ChartModel& chart, double lineHeight,
                        const std::function<double(const std::string&)>& textWidth) {
  ChartLayout layout;
  layout.LineHeight = lineHeight;
  layout.Padding = lineHeight / 6;
  layout.Swatch = 1.5 * lineHeight;
  const double pad = 2 * layout.Padding, height = lineHeight + pad;
  Placer placer(frame, chart, lineHeight);
  for (const ChartRateLine& line : chart.Rates) {
    layout.RateLabels.push_back(
        placer.NearLine(frame.Y(line.Rate), textWidth(line.Label) + pad, height));
  }
  for (const ChartMark& mark : chart.Marks) {
    layout.MarkLabels.push_back(
        placer.BesideMark(frame.X(mark.Position), textWidth(mark.Label) + pad, height));
  }
  double names = 0;
  for (const ChartSeries& series : chart.Series) {
    if (series.Points.empty()) continue;
    const std::string name = series.Name.empty() ? SeriesName(series.Traced) : series.Name;
    layout.LegendEntries.push_back({name, series.Colour, series.Dashed});
    names = std::max(names, textWidth(name));
  }
  // The rate labels name the phases in their colours too, so the legend is the one label
  // that gives way where the plot has no room.
  if (!layout.LegendEntries.empty()) {
    const auto entries = static_cast<double>(layout.LegendEntries.size());
    layout.Legend = placer.Corner(layout.Swatch + names + 2 * pad, entries * lineHeight + pad);
  }
  if (!layout.Legend) layout.LegendEntries.clear();
  return layout;
}

double RightMargin(const ChartModel& chart, double lineHeight,
                   const std::function<double(const std::string&)>& textWidth) {
  if (chart.X.Ticks.empty()) return lineHeight;
  return std::max(lineHeight, textWidth(chart.X.Ticks.back().Label) / 2 + lineHeight / 4);
}

}  // namespace durchsatz
