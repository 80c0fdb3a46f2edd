/*
 * Turns the traces of a write and a read phase into the text of one SVG picture, with rate over
 * file position. RatePlot thins each trace to points, takes one pair of scales from both phases so
 * their curves compare directly, and hands those scales to a Picture. The Picture maps values to
 * pixels, and its drawing methods append elements to a single string. Since SVG paints in document
 * order, the order of the calls decides what covers what.
 */
#include "trace/rate_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "bench/german_number.h"
#include "trace/slowdown.h"
#include "trace/xml_text.h"

namespace durchsatz {
namespace {

constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kRight = 930, kTop = 86, kBottom = 470;  // the plot's area
constexpr int kMostPoints = 400;          // one every two pixels: the line stays readable
constexpr std::size_t kLongestPath = 90;  // characters in the title before it is cut
constexpr double kCharacterWidth = 7.8;   // of the 14-pixel sans-serif, a little generous

struct Style {
  const char* Name;
  const char* Colour;
};
constexpr Style kWrite{"Schreiben", "#1f5fbf"};
constexpr Style kRead{"Lesen", "#e07000"};
constexpr const char* kMarkColour = "#c8102e";

struct Point {
  double Position;  // MByte
  double Rate;      // MByte/s
};

// The rate over runs of blocks at least as long as the slowdown's window, so that the line
// shows what the rule saw rather than every block's jitter.
std::vector<Point> PointsOf(const PhaseTrace* phase) {
  std::vector<Point> points;
  if (phase == nullptr) return points;
  const std::vector<double>& seconds = phase->Seconds;
  const auto blocks = static_cast<std::int64_t>(seconds.size());
  // The division rounds up, so a phase gets at most 400 points: 100,000 blocks give runs of at
  // least 250. It also makes the run at least 1 for a phase with blocks, without which the loop
  // would not advance.
  const std::int64_t run =
      std::max(SmoothingBlocks(blocks), (blocks + kMostPoints - 1) / kMostPoints);
  for (std::int64_t from = 0; from < blocks; from += run) {
    const std::int64_t to = std::min(from + run, blocks);
    // A run's time starts when the block before it completed, so its first block's own time counts
    // too.
    const double start = from == 0 ? 0 : seconds[static_cast<std::size_t>(from - 1)];
    const double end = seconds[static_cast<std::size_t>(to - 1)];
    // A run whose blocks all completed at the same instant has no finite rate; it gets no point
    // and the line passes over it.
    if (end > start) {
      points.push_back(
          {static_cast<double>(from + to) / 2, static_cast<double>(to - from) / (end - start)});
    }
  }
  return points;
}

// UTF-8 characters, for a text's width before any font has measured it.
std::size_t Characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes of "ä"
    // count once.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// "12.3" in the picture's coordinates.
std::string At(double value) {
  char text[32];
  // to_chars writes a decimal point in any locale, as SVG needs, and no terminating zero, so the
  // string ends at the returned pointer.
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr};
}

// The characters of a long path up to its end, which names the file.
std::string ShortPath(const std::string& path) {
  std::vector<std::size_t> starts;  // of each UTF-8 character, counting stray bytes alone
  for (std::size_t i = 0; i < path.size(); ++i) {
    if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= kLongestPath) return path;
  // The ellipsis takes one of the 90 places: of 100 characters the first 11 go and 89 stay.
  // Cutting at a character's start keeps the UTF-8 valid.
  return "…" + path.substr(starts[starts.size() - kLongestPath + 1]);
}

class Picture {
 public:
  // Each axis ends on a whole tick: 15,000 in 8 parts gives steps of 2,000 and an axis up to
  // 16,000.
  Picture(double xMax, double yMax)
      : xStep_(TickStep(xMax, 8)),
        yStep_(TickStep(yMax, 6)),
        xMax_(std::ceil(xMax / xStep_) * xStep_),
        yMax_(std::ceil(yMax / yStep_) * yStep_) {}

  double X(double position) const { return kLeft + (kRight - kLeft) * position / xMax_; }
  // SVG's y grows downwards, so rate 0 lies at kBottom and the highest rate at kTop.
  double Y(double rate) const { return kBottom - (kBottom - kTop) * rate / yMax_; }

  // `text` is escaped, but `extra` goes into the tag as it is, so it must be well-formed
  // attributes with a leading space.
  void Text(double x, double y, const std::string& text, const std::string& extra = "") {
    svg_ +=
        "<text x=\"" + At(x) + "\" y=\"" + At(y) + "\"" + extra + ">" + XmlText(text) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& style) {
    svg_ += "<line x1=\"" + At(x1) + "\" y1=\"" + At(y1) + "\" x2=\"" + At(x2) + "\" y2=\"" +
            At(y2) + "\" " + style + "/>\n";
  }

  void Axes() {
    // The small tolerance keeps the last tick when the sum drifts above it, as three steps of 0.2
    // add up to 0.6000000000000001.
    for (double value = 0; value <= xMax_ * (1 + 1e-9); value += xStep_) {
      Line(X(value), kTop, X(value), kBottom + 5, "stroke=\"#e4e4e4\"");
      Text(X(value), kBottom + 22, TickNumber(value, xStep_), " text-anchor=\"middle\"");
    }
    for (double value = 0; value <= yMax_ * (1 + 1e-9); value += yStep_) {
      Line(kLeft - 5, Y(value), kRight, Y(value), "stroke=\"#e4e4e4\"");
      Text(kLeft - 9, Y(value) + 5, TickNumber(value, yStep_), " text-anchor=\"end\"");
    }
    Line(kLeft, kBottom, kRight, kBottom, "stroke=\"#333\"");
    Line(kLeft, kTop, kLeft, kBottom, "stroke=\"#333\"");
    Text((kLeft + kRight) / 2, kBottom + 50, "Position in der Datei (MByte)",
         " text-anchor=\"middle\"");
    // Rotated about its own anchor, so that the text turns in place.
    Text(22, (kTop + kBottom) / 2, "Rate (MByte/s)",
         " text-anchor=\"middle\" transform=\"rotate(-90 22 " + std::string() +
             At((kTop + kBottom) / 2) + ")\"");
  }

  void Curve(const std::vector<Point>& points, const Style& style) {
    if (points.empty()) return;
    svg_ += "<polyline fill=\"none\" stroke=\"" + std::string(style.Colour) +
            "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
    for (const Point& point : points) svg_ += At(X(point.Position)) + "," + At(Y(point.Rate)) + " ";
    svg_ += "\"/>\n";
  }

  void Legend(int entry, const Style& style) {
    const double y = kTop + 18 + 22 * entry;
    svg_ += "<line x1=\"" + At(kRight - 130) + "\" y1=\"" + At(y - 5) + "\" x2=\"" +
            At(kRight - 100) + "\" y2=\"" + At(y - 5) + "\" stroke=\"" + style.Colour +
            "\" stroke-width=\"3\"/>\n";
    Text(kRight - 92, y, style.Name);
  }

  // A dashed line down at the position where the rate fell, a dot on the phase's line, and
  // the sentence that the console prints.
  void Mark(Phase phase, const Slowdown& slowdown, int entry) {
    const double x = X(static_cast<double>(slowdown.Position));
    Line(x, kTop, x, kBottom,
         std::string("stroke=\"") + kMarkColour + "\" stroke-dasharray=\"6 4\"");
    svg_ += "<circle cx=\"" + At(x) + "\" cy=\"" + At(Y(slowdown.RateAfter)) +
            "\" r=\"5\" fill=\"" + kMarkColour + "\"/>\n";
    const std::string line = SlowdownLine(phase, slowdown);
    // The sentence goes right of the mark if it fits, else left, else centred in the plot. At 60
    // characters, or 468 pixels, that is right up to x = 454, left from 566 and centred between.
    const double width = kCharacterWidth * static_cast<double>(Characters(line));
    const char* anchor = " text-anchor=\"middle\"";
    double at = (kLeft + kRight) / 2;
    if (kRight - x >= width + 8) {
      anchor = "", at = x + 8;
    } else if (x - kLeft >= width + 8) {
      anchor = " text-anchor=\"end\"", at = x - 8;
    }
    // The white outline is painted under the letters and keeps them readable across lines; a
    // second mark's sentence sits 20 pixels lower.
    Text(
        at, kTop + 72 + 20 * entry, line,
        std::string(" fill=\"#c8102e\" stroke=\"#fff\" stroke-width=\"4\" paint-order=\"stroke\"") +
            anchor);
  }

  std::string& Svg() { return svg_; }

 private:
  // The steps must stay declared before the maxima: members are initialised in this order, and the
  // maxima are computed from the steps.
  double xStep_, yStep_, xMax_, yMax_;
  std::string svg_;
};

std::string ResultText(const char* name, const std::optional<double>& rate) {
  return std::string(name) + " " + (rate ? RateNumber(*rate) + " MByte/s" : "–");
}

}  // namespace

// Rounds the raw step up to 1, 2, 5 or 10 times a power of ten, so the range needs no more than
// `parts` steps: 2,000 in 6 parts is 333.3 raw and becomes 500. The negated test catches NaN as
// well as zero.
double TickStep(double range, int parts) {
  if (!(range > 0)) return 1;
  const double raw = range / parts;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / decade;
  return decade * (scaled <= 1 ? 1 : scaled <= 2 ? 2 : scaled <= 5 ? 5 : 10);
}

std::string RatePlot(const PlotInput& input) {
  const std::vector<Point> write = PointsOf(input.Write);
  const std::vector<Point> read = PointsOf(input.Read);
  // Starting at 1 keeps both scales above zero when there are no points, as X and Y divide by
  // them.
  double xMax = 1, yMax = 1;
  for (const auto* points : {&write, &read}) {
    for (const Point& point : *points) {
      xMax = std::max(xMax, point.Position);
      // Headroom above the peak: 3,000 alone would end the axis exactly there, while 3,150 moves
      // it to 4,000.
      yMax = std::max(yMax, point.Rate * 1.05);
    }
  }
  for (const PhaseTrace* phase : {input.Write, input.Read}) {
    // Points sit in the middle of their runs, so the block count is needed to bring the phase's
    // end onto the axis.
    if (phase != nullptr) xMax = std::max(xMax, static_cast<double>(phase->Seconds.size()));
  }
  Picture picture(xMax, yMax);
  std::string& svg = picture.Svg();
  // This assigns rather than appends, so it must come before the first drawing call.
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
  picture.Curve(write, kWrite);
  picture.Curve(read, kRead);
  // Drawn after the curves to dim them behind the legend, and before the marks, which stay on top.
  svg += "<rect x=\"" + At(kRight - 140) + "\" y=\"" + At(kTop + 4) +
         "\" width=\"134\" height=\"50\" fill=\"#fff\" fill-opacity=\"0.85\" stroke=\"#ccc\"/>\n";
  picture.Legend(0, kWrite);
  picture.Legend(1, kRead);
  int marks = 0;
  for (const PhaseTrace* phase : {input.Write, input.Read}) {
    if (phase == nullptr) continue;
    if (const auto slowdown = FindSlowdown(phase->Seconds)) {
      // Only a slowdown that was found takes a row, so the read's sentence moves up when the write
      // has none.
      picture.Mark(phase->Traced, *slowdown, marks++);
    }
  }
  if (write.empty() && read.empty()) {
    picture.Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "Keine Messwerte",
                 " text-anchor=\"middle\"");
  }
  return svg + "</svg>\n";
}

}  // namespace durchsatz
