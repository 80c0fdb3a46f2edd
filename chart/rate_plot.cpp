/*
 * Turns a chart model into a self-contained SVG document, built up as one string. RatePlot makes
 * the model, title and result line for a single run and hands them to ChartSvg, which draws any
 * model. There the right margin is settled first, then the frame that maps values to pixels, then
 * the label boxes, and only then is anything drawn. The drawing methods append to one shared
 * string, so the order of calls is the stacking order: what comes later covers what came before.
 */
#include "chart/rate_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/german_number.h"
#include "chart/chart_layout.h"
#include "chart/chart_model.h"
#include "chart/xml_text.h"

namespace durchsatz {
namespace {

// Below the plot's bottom edge at 470 there are 70 pixels, which hold the tick labels (baseline at
// 492) and the axis title (baseline at 520).
constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kTop = 86, kBottom = 470;  // the plot's area, its right per chart
constexpr double kFewestRight = 30;                     // pixels right of the plot
constexpr std::size_t kLongestPath = 90;                // characters in the title before it is cut
constexpr std::size_t kLongestLine = 105;               // characters of the line under the title
constexpr double kCharacterWidth = 7.8;  // of the 14-pixel sans-serif, a little generous
constexpr double kLineHeight = 18;       // of the same
constexpr double kAscent = 13.5;         // from a line's top to its baseline

// The buffer fits exactly "#", six digits and the terminator. The mask keeps higher bits from
// adding digits, and the padding keeps leading zeros: 0x1f5fbf gives "#1f5fbf", 0x00000a gives
// "#00000a".
std::string Colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
  return text;
}
std::string Colour(Phase phase) { return Colour(PhaseColour(phase)); }
constexpr const char* kMarkColour = "#c8102e";

// UTF-8 characters, for a text's width before any font has measured it.
std::size_t Characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes look like 10xxxxxx and are skipped, so the two bytes of "·" count as one
    // character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// An estimate, since no font is at hand here: "Lesen" counts as 5 × 7.8 = 39 pixels. The margin
// and the label boxes both rest on it, so it should rather be too wide than too narrow.
double TextWidth(const std::string& text) {
  return kCharacterWidth * static_cast<double>(Characters(text));
}

// "12.3" in the picture's coordinates.
std::string At(double value) {
  char text[32];
  // to_chars ignores the locale and so writes a point, where a decimal comma would break SVG's
  // coordinates.
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr};
}

// Where each UTF-8 character of `text` starts, counting stray bytes alone.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// The characters of a long path up to its end, which names the file.
std::string ShortPath(const std::string& path) {
  const std::vector<std::size_t> starts = CharacterStarts(path);
  if (starts.size() <= kLongestPath) return path;
  // The ellipsis takes one of the 90 places, so the last 89 characters stay. With 100 characters
  // the cut is at starts[11], which leaves characters 11 to 99; cutting at a start never splits a
  // character.
  return "…" + path.substr(starts[starts.size() - kLongestPath + 1]);
}

// The start of a long line, so that it stays inside the picture.
std::string ShortLine(const std::string& line) {
  const std::vector<std::size_t> starts = CharacterStarts(line);
  if (starts.size() <= kLongestLine) return line;
  // starts[104] is where the 105th character begins, so 104 characters and the ellipsis remain. At
  // 7.8 pixels each that is 819, which from the left edge at 90 ends near 909 of 960.
  return line.substr(0, starts[kLongestLine - 1]) + "…";
}

// Collects the SVG elements of one chart. It keeps a reference to the model, as does its frame, so
// the model must outlive it.
class Picture {
 public:
  Picture(const ChartModel& chart, double right)
      : chart_(chart), frame_(chart, {kLeft, kTop, right, kBottom}) {}

  double X(double position) const { return frame_.X(position); }
  double Y(double rate) const { return frame_.Y(rate); }
  const ChartFrame& Frame() const { return frame_; }

  // The text is escaped, but `extra` goes into the tag as it stands: it must be well-formed
  // attributes with a leading space.
  void Text(double x, double y, const std::string& text, const std::string& extra = "") {
    svg_ +=
        "<text x=\"" + At(x) + "\" y=\"" + At(y) + "\"" + extra + ">" + XmlText(text) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& style) {
    svg_ += "<line x1=\"" + At(x1) + "\" y1=\"" + At(y1) + "\" x2=\"" + At(x2) + "\" y2=\"" +
            At(y2) + "\" " + style + "/>\n";
  }
  void Box(const PixelBox& box, const std::string& style) {
    svg_ += "<rect x=\"" + At(box.Left) + "\" y=\"" + At(box.Top) + "\" width=\"" +
            At(box.Width()) + "\" height=\"" + At(box.Height()) + "\" " + style + "/>\n";
  }

  // Grid lines run 5 pixels past the plot on the label side and so serve as tick marks too.
  void Axes() {
    const PixelBox& plot = frame_.Plot();
    for (const ChartTick& tick : chart_.X.Ticks) {
      Line(X(tick.Value), kTop, X(tick.Value), kBottom + 5, "stroke=\"#e4e4e4\"");
      Text(X(tick.Value), kBottom + 22, tick.Label, " text-anchor=\"middle\"");
    }
    for (const ChartTick& tick : chart_.Y.Ticks) {
      Line(kLeft - 5, Y(tick.Value), plot.Right, Y(tick.Value), "stroke=\"#e4e4e4\"");
      Text(kLeft - 9, Y(tick.Value) + 5, tick.Label, " text-anchor=\"end\"");
    }
    // Drawn after the grid, so that the pale line of a tick at the edge does not cover the dark
    // axis.
    Line(kLeft, kBottom, plot.Right, kBottom, "stroke=\"#333\"");
    Line(kLeft, kTop, kLeft, kBottom, "stroke=\"#333\"");
    Text((kLeft + plot.Right) / 2, kBottom + 50, chart_.XTitle, " text-anchor=\"middle\"");
    // The rotation turns about the text's own anchor, (22, 278), so the title stays centred on the
    // plot's height.
    Text(22, (kTop + kBottom) / 2, kChartYTitle,
         " text-anchor=\"middle\" transform=\"rotate(-90 22 " + At((kTop + kBottom) / 2) + ")\"");
  }

  // The finer rates as a faint band behind the line, so that they never read as its level.
  void Band(const ChartSeries& series) {
    if (series.Points.size() < 2) return;
    svg_ += "<polygon fill=\"" + Colour(series.Colour) +
            "\" fill-opacity=\"0.15\" stroke=\"none\" points=\"";
    // Along the upper edge from left to right, then back along the lower one, so that the outline
    // encloses the band without crossing itself.
    for (const ChartPoint& point : series.Points) {
      svg_ += At(X(point.Position)) + "," + At(Y(point.High)) + " ";
    }
    for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
      svg_ += At(X(point->Position)) + "," + At(Y(point->Low)) + " ";
    }
    svg_ += "\"/>\n";
  }

  void RateLine(const ChartRateLine& line) {
    Line(kLeft, Y(line.Rate), frame_.Plot().Right, Y(line.Rate),
         std::string("stroke=\"") + Colour(line.Traced) +
             "\" stroke-width=\"1.5\" stroke-dasharray=\"10 5\"");
  }

  void Curve(const ChartSeries& series) {
    if (series.Points.empty()) return;
    svg_ += "<polyline fill=\"none\" stroke=\"" + Colour(series.Colour) +
            "\" stroke-width=\"2\" stroke-linejoin=\"round\"" +
            (series.Dashed ? " stroke-dasharray=\"8 4\"" : "") + " points=\"";
    for (const ChartPoint& point : series.Points) {
      svg_ += At(X(point.Position)) + "," + At(Y(point.Rate)) + " ";
    }
    svg_ += "\"/>\n";
    // A polyline with a single point has no length and shows nothing; the dot is what makes such a
    // series visible.
    if (!series.Dots) return;
    for (const ChartPoint& point : series.Points) {
      svg_ += "<circle cx=\"" + At(X(point.Position)) + "\" cy=\"" + At(Y(point.Rate)) +
              "\" r=\"4\" fill=\"" + Colour(series.Colour) + "\"/>\n";
    }
  }

  // A dashed line down at the position where the rate fell and a dot on the phase's line.
  void Mark(const ChartMark& mark) {
    const double x = X(mark.Position);
    Line(x, kTop, x, kBottom,
         std::string("stroke=\"") + kMarkColour + "\" stroke-dasharray=\"6 4\"");
    svg_ += "<circle cx=\"" + At(x) + "\" cy=\"" + At(Y(mark.RateAfter)) + "\" r=\"5\" fill=\"" +
            kMarkColour + "\"/>\n";
  }

  // A label's text on a white ground, in its box.
  void Label(const PixelBox& box, const ChartLayout& layout, const std::string& text,
             const std::string& colour) {
    Box(box, "fill=\"#fff\" fill-opacity=\"0.85\"");
    Text(box.Left + layout.Padding, box.Top + layout.Padding + kAscent, text,
         std::string(" fill=\"") + colour + "\"");
  }

  void Legend(const ChartLayout& layout) {
    if (!layout.Legend) return;
    const PixelBox& box = *layout.Legend;
    Box(box, "fill=\"#fff\" fill-opacity=\"0.85\" stroke=\"#ccc\"");
    // `top` is the upper edge of the current line. The swatch lies at half its height, the name's
    // baseline 13.5 pixels down, and each entry moves it on by the same line height the layout
    // reckoned with.
    double top = box.Top + layout.Padding;
    for (const LegendEntry& entry : layout.LegendEntries) {
      const double left = box.Left + layout.Padding, middle = top + layout.LineHeight / 2;
      Line(left, middle, left + layout.Swatch, middle,
           "stroke=\"" + Colour(entry.Colour) + "\" stroke-width=\"3\"" +
               (entry.Dashed ? " stroke-dasharray=\"8 4\"" : ""));
      Text(left + layout.Swatch + layout.Padding, top + kAscent, entry.Name);
      top += layout.LineHeight;
    }
  }

  std::string& Svg() { return svg_; }

 private:
  const ChartModel& chart_;
  ChartFrame frame_;
  std::string svg_;
};

std::string ResultText(const char* name, const std::optional<double>& rate) {
  return std::string(name) + " " + (rate ? RateNumber(*rate) + " MByte/s" : "–");
}

// "Schreiben 1.501 MByte/s · Lesen 3.100 MByte/s"; a run that ended early says so in place of
// the phase it ended in.
std::string Results(const PlotInput& input) {
  // A stop takes precedence over a failure text when both are set.
  const bool early = input.Stopped || !input.Failure.empty();
  const std::string ending = input.Stopped ? "abgebrochen" : "fehlgeschlagen: " + input.Failure;
  std::string text;
  for (const auto& [name, rate] :
       {std::pair{"Schreiben", &input.WriteRate}, std::pair{"Lesen", &input.ReadRate}}) {
    if (!text.empty()) text += " · ";
    // The first phase without a rate is taken as the one the run ended in, and later phases are
    // left out: a stopped run with only a write rate reads "Schreiben 1.501 MByte/s · Lesen
    // abgebrochen". If both rates are there, the ending follows them instead.
    if (early && !*rate) return text + name + " " + ending;
    text += ResultText(name, *rate);
  }
  return early ? text + " · " + ending : text;
}

}  // namespace

std::string ChartSvg(const ChartModel& chart, const std::string& title, const std::string& line) {
  Picture picture(chart,
                  kWidth - std::max(kFewestRight, RightMargin(chart, kLineHeight, TextWidth)));
  // Must get the same frame, line height and text measure as the drawing, or the boxes would not
  // match what is drawn in them.
  const ChartLayout layout = PlaceLabels(picture.Frame(), chart, kLineHeight, TextWidth);
  std::string& svg = picture.Svg();
  // Assigns rather than appends, so it has to come before the first drawing call. Texts without a
  // fill or size of their own inherit the ones set here, and the 14 pixels are what the width
  // estimate assumes.
  svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
      At(kWidth) + " " + At(kHeight) + "\" width=\"" + At(kWidth) + "\" height=\"" + At(kHeight) +
      "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"14\" fill=\"#222\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  picture.Text(kLeft, 30, title, " font-size=\"17\" font-weight=\"bold\"");
  picture.Text(kLeft, 56, ShortLine(line));
  picture.Axes();
  // Bands go first for all series, so that no band tints another series' curve; labels come after
  // the lines to stay readable.
  for (const ChartSeries& series : chart.Series) picture.Band(series);
  for (const ChartRateLine& rate : chart.Rates) picture.RateLine(rate);
  for (const ChartSeries& series : chart.Series) picture.Curve(series);
  for (const ChartMark& mark : chart.Marks) picture.Mark(mark);
  // Labels and boxes are paired by index, which relies on the layout holding one box per rate
  // line, in the model's order; the marks below do the same.
  for (std::size_t i = 0; i < chart.Rates.size(); ++i) {
    picture.Label(layout.RateLabels[i], layout, chart.Rates[i].Label,
                  Colour(chart.Rates[i].Traced));
  }
  for (std::size_t i = 0; i < chart.Marks.size(); ++i) {
    picture.Label(layout.MarkLabels[i], layout, chart.Marks[i].Label, kMarkColour);
  }
  picture.Legend(layout);
  if (chart.Empty()) {
    const PixelBox& plot = picture.Frame().Plot();
    picture.Text((plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2, kChartNoData,
                 " text-anchor=\"middle\"");
  }
  return svg + "</svg>\n";
}

std::string RatePlot(const PlotInput& input) {
  // Stands in for a phase that recorded no blocks; BuildChart then gives that phase a series
  // without points.
  static const std::vector<double> kNone;
  // With 0 planned blocks the position axis follows the blocks done. A phase with blocks but no
  // result still gets a rate line, computed from its blocks, though the text under the title gives
  // no rate for it.
  const ChartModel chart =
      BuildChart(input.Write ? input.Write->Seconds : kNone,
                 input.Read ? input.Read->Seconds : kNone, 0, {input.WriteRate, input.ReadRate});
  return ChartSvg(chart, "Durchsatz: " + ShortPath(input.Path),
                  "Start " + input.Started + " · " + Results(input));
}

}  // namespace durchsatz
