#include "chart/rate_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "bench/german_number.h"
#include "chart/chart_model.h"
#include "chart/xml_text.h"

namespace durchsatz {
namespace {

constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kRight = 930, kTop = 86, kBottom = 470;  // the plot's area
constexpr std::size_t kLongestPath = 90;  // characters in the title before it is cut
constexpr double kCharacterWidth = 7.8;   // of the 14-pixel sans-serif, a little generous

const char* Colour(Phase phase) { return phase == Phase::Write ? "#1f5fbf" : "#e07000"; }
constexpr const char* kMarkColour = "#c8102e";

// UTF-8 characters, for a text's width before any font has measured it.
std::size_t Characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// "12.3" in the picture's coordinates.
std::string At(double value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr};
}

// The characters of a long path up to its end, which names the file.
std::string ShortPath(const std::string& path) {
  std::vector<std::size_t> starts;  // of each UTF-8 character, counting stray bytes alone
  for (std::size_t i = 0; i < path.size(); ++i) {
    if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= kLongestPath) return path;
  return "…" + path.substr(starts[starts.size() - kLongestPath + 1]);
}

class Picture {
 public:
  explicit Picture(const ChartModel& chart) : chart_(chart) {}

  double X(double position) const { return kLeft + (kRight - kLeft) * position / chart_.X.Max; }
  double Y(double rate) const {
    return kBottom - (kBottom - kTop) * std::min(rate, chart_.Y.Max) / chart_.Y.Max;
  }

  void Text(double x, double y, const std::string& text, const std::string& extra = "") {
    svg_ +=
        "<text x=\"" + At(x) + "\" y=\"" + At(y) + "\"" + extra + ">" + XmlText(text) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& style) {
    svg_ += "<line x1=\"" + At(x1) + "\" y1=\"" + At(y1) + "\" x2=\"" + At(x2) + "\" y2=\"" +
            At(y2) + "\" " + style + "/>\n";
  }

  void Axes() {
    for (const ChartTick& tick : chart_.X.Ticks) {
      Line(X(tick.Value), kTop, X(tick.Value), kBottom + 5, "stroke=\"#e4e4e4\"");
      Text(X(tick.Value), kBottom + 22, tick.Label, " text-anchor=\"middle\"");
    }
    for (const ChartTick& tick : chart_.Y.Ticks) {
      Line(kLeft - 5, Y(tick.Value), kRight, Y(tick.Value), "stroke=\"#e4e4e4\"");
      Text(kLeft - 9, Y(tick.Value) + 5, tick.Label, " text-anchor=\"end\"");
    }
    Line(kLeft, kBottom, kRight, kBottom, "stroke=\"#333\"");
    Line(kLeft, kTop, kLeft, kBottom, "stroke=\"#333\"");
    Text((kLeft + kRight) / 2, kBottom + 50, kChartXTitle, " text-anchor=\"middle\"");
    Text(22, (kTop + kBottom) / 2, kChartYTitle,
         " text-anchor=\"middle\" transform=\"rotate(-90 22 " + At((kTop + kBottom) / 2) + ")\"");
  }

  // The finer rates as a faint band behind the line, so that they never read as its level.
  void Band(const ChartSeries& series) {
    if (series.Points.size() < 2) return;
    svg_ += "<polygon fill=\"" + std::string(Colour(series.Traced)) +
            "\" fill-opacity=\"0.15\" stroke=\"none\" points=\"";
    for (const ChartPoint& point : series.Points) {
      svg_ += At(X(point.Position)) + "," + At(Y(point.High)) + " ";
    }
    for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
      svg_ += At(X(point->Position)) + "," + At(Y(point->Low)) + " ";
    }
    svg_ += "\"/>\n";
  }

  void Curve(const ChartSeries& series) {
    if (series.Points.empty()) return;
    svg_ += "<polyline fill=\"none\" stroke=\"" + std::string(Colour(series.Traced)) +
            "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
    for (const ChartPoint& point : series.Points) {
      svg_ += At(X(point.Position)) + "," + At(Y(point.Rate)) + " ";
    }
    svg_ += "\"/>\n";
  }

  void Legend(int entry, Phase phase) {
    const double y = kTop + 18 + 22 * entry;
    svg_ += "<line x1=\"" + At(kRight - 130) + "\" y1=\"" + At(y - 5) + "\" x2=\"" +
            At(kRight - 100) + "\" y2=\"" + At(y - 5) + "\" stroke=\"" + Colour(phase) +
            "\" stroke-width=\"3\"/>\n";
    Text(kRight - 92, y, SeriesName(phase));
  }

  // A dashed line down at the position where the rate fell, a dot on the phase's line, and
  // the sentence that the console prints.
  void Mark(const ChartMark& mark, int entry) {
    const double x = X(mark.Position);
    Line(x, kTop, x, kBottom,
         std::string("stroke=\"") + kMarkColour + "\" stroke-dasharray=\"6 4\"");
    svg_ += "<circle cx=\"" + At(x) + "\" cy=\"" + At(Y(mark.RateAfter)) + "\" r=\"5\" fill=\"" +
            kMarkColour + "\"/>\n";
    const double width = kCharacterWidth * static_cast<double>(Characters(mark.Label));
    const char* anchor = " text-anchor=\"middle\"";
    double at = (kLeft + kRight) / 2;
    if (kRight - x >= width + 8) {
      anchor = "", at = x + 8;
    } else if (x - kLeft >= width + 8) {
      anchor = " text-anchor=\"end\"", at = x - 8;
    }
    Text(
        at, kTop + 72 + 20 * entry, mark.Label,
        std::string(" fill=\"#c8102e\" stroke=\"#fff\" stroke-width=\"4\" paint-order=\"stroke\"") +
            anchor);
  }

  std::string& Svg() { return svg_; }

 private:
  const ChartModel& chart_;
  std::string svg_;
};

std::string ResultText(const char* name, const std::optional<double>& rate) {
  return std::string(name) + " " + (rate ? RateNumber(*rate) + " MByte/s" : "–");
}

}  // namespace

std::string RatePlot(const PlotInput& input) {
  static const std::vector<double> kNone;
  const ChartModel chart = BuildChart(input.Write ? input.Write->Seconds : kNone,
                                      input.Read ? input.Read->Seconds : kNone);
  Picture picture(chart);
  std::string& svg = picture.Svg();
  svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
      At(kWidth) + " " + At(kHeight) + "\" width=\"" + At(kWidth) + "\" height=\"" + At(kHeight) +
      "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"14\" fill=\"#222\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  picture.Text(kLeft, 30, "Durchsatz: " + ShortPath(input.Path),
               " font-size=\"17\" font-weight=\"bold\"");
  picture.Text(kLeft, 56,
               "Start " + input.Started + " · " + ResultText("Schreiben", input.WriteRate) + " · " +
                   ResultText("Lesen", input.ReadRate));
  picture.Axes();
  for (const ChartSeries& series : chart.Series) picture.Band(series);
  for (const ChartSeries& series : chart.Series) picture.Curve(series);
  svg += "<rect x=\"" + At(kRight - 140) + "\" y=\"" + At(kTop + 4) +
         "\" width=\"134\" height=\"50\" fill=\"#fff\" fill-opacity=\"0.85\" stroke=\"#ccc\"/>\n";
  picture.Legend(0, Phase::Write);
  picture.Legend(1, Phase::Read);
  int entry = 0;
  for (const ChartMark& mark : chart.Marks) picture.Mark(mark, entry++);
  if (chart.Empty()) {
    picture.Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, kChartNoData,
                 " text-anchor=\"middle\"");
  }
  return svg + "</svg>\n";
}

}  // namespace durchsatz
