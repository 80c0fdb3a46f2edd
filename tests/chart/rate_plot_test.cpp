#include "chart/rate_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_series.h"
#include "tests/chart/medium_shapes.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

using shapes::Steady;

TEST(RatePlot, TickStepsOfOneTwoFive) {
  struct Case {
    double range;
    double step;
  };
  const Case cases[] = {{1000, 200}, {3000, 500}, {2950, 500}, {480, 100},     {7, 2},
                        {0.3, 0.05}, {100, 20},   {1, 0.2},    {50000, 10000}, {0, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TickStep(c.range, 6), c.step) << c.range;
}

class RatePlotFile : public ::testing::Test {
 protected:
  // Writes the picture and has the command-line tools read it.
  std::string Checked(const std::string& svg) {
    std::ofstream(folder_ / "plot.svg") << svg;
    EXPECT_EQ(std::system(("xmllint --noout '" + (folder_ / "plot.svg") + "'").c_str()), 0)
        << "not well-formed XML";
    const std::string png = folder_ / "plot.png";
    EXPECT_EQ(
        std::system(("rsvg-convert -o '" + png + "' '" + (folder_ / "plot.svg") + "'").c_str()), 0);
    EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 10000u);
    return svg;
  }

  testing::TempFolder folder_;
};

TEST_F(RatePlotFile, BothPhasesWithAxesLegendAndTitle) {
  const PhaseTrace write{1, Phase::Write, Steady(3000, 2950, 2000, 480)};
  const PhaseTrace read{1, Phase::Read, Steady(3000, 3100)};
  PlotInput input{
      "/mnt/a<b>&c\xFF\xFE.dat", "15.12.2026 18:30:12", 1500.5, 3100, &write, &read, false, {}};
  const std::string svg = Checked(RatePlot(input));
  for (const char* text :
       {"viewBox=\"0 0 960.0 540.0\"", ">Durchsatz: /mnt/a&lt;b&gt;&amp;c\uFFFD\uFFFD.dat</text>",
        ">Start 15.12.2026 18:30:12 · Schreiben 1.501 MByte/s · Lesen 3.100 MByte/s</text>",
        ">Position in der Datei (MByte)</text>", ">Rate (MByte/s)</text>", ">Schreiben</text>",
        ">Lesen</text>", ">3.000</text>", ">500</text>",
        ">Schreibrate fällt nach 2.000 MByte von 2.950 auf 480 MByte/s</text>", "<circle",
        ">Schreiben: 1.501 MByte/s</text>", ">Lesen: 3.100 MByte/s</text>", "stroke=\"#1f5fbf\"",
        "stroke=\"#e07000\""}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(svg.find("Leserate"), std::string::npos);
}

// The points ("x,y x,y …") of the first element that begins with `marker`.
std::vector<std::pair<double, double>> PointsOf(const std::string& svg, const std::string& marker) {
  const std::size_t element = svg.find(marker);
  if (element == std::string::npos) return {};
  const std::size_t start = svg.find("points=\"", element) + 8;
  std::istringstream text(svg.substr(start, svg.find('"', start) - start));
  std::vector<std::pair<double, double>> points;
  double x = 0, y = 0;
  char comma = 0;
  while (text >> x >> comma >> y) points.emplace_back(x, y);
  return points;
}

// The band runs along the line's points, from each span's low to its high finer rate, and
// stays inside the plot. Stretches of sixteen blocks alternate with sixteen at half the speed,
// so the band is wide, and the second half is five times slower, so that the picture's scale
// can be read from the line's own points.
TEST(RatePlot, TheBandRunsAlongTheFinerRatesInsideThePlot) {
  std::vector<double> seconds;
  double now = 0;
  for (int block = 0; block < 3000; ++block) {
    now += (block / 16 % 2 == 0 ? 0.001 : 0.002) * (block < 1500 ? 1 : 5);
    seconds.push_back(now);
  }
  const PhaseTrace write{1, Phase::Write, seconds};
  const PlotInput input{"x.dat", "15.12.2026 18:30:12", 600, std::nullopt, &write, nullptr, false,
                        {}};
  const std::string svg = RatePlot(input);
  const ChartModel chart = BuildChart(seconds, {});
  const std::vector<ChartPoint>& model = chart.Series[0].Points;
  const auto line = PointsOf(svg, "<polyline fill=\"none\" stroke=\"#1f5fbf\"");
  const auto band = PointsOf(svg, "<polygon fill=\"#1f5fbf\"");
  ASSERT_GE(model.size(), 3u);
  ASSERT_EQ(line.size(), model.size());
  ASSERT_EQ(band.size(), 2 * model.size());
  const std::size_t a = 0, b = model.size() - 1;
  ASSERT_GT(model[a].Rate, 2 * model[b].Rate);
  ASSERT_LT(model[a].Low, 0.9 * model[a].High);
  const double pixelsPerRate = (line[b].second - line[a].second) / (model[b].Rate - model[a].Rate);
  auto y = [&](double rate) {
    return line[a].second + (std::min(rate, chart.Y.Max) - model[a].Rate) * pixelsPerRate;
  };
  for (std::size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE(i);
    const auto upper = band[i];
    const auto lower = band[band.size() - 1 - i];
    EXPECT_NEAR(upper.first, line[i].first, 0.05);
    EXPECT_NEAR(lower.first, line[i].first, 0.05);
    EXPECT_NEAR(upper.second, y(model[i].High), 0.5);
    EXPECT_NEAR(lower.second, y(model[i].Low), 0.5);
    EXPECT_GE(upper.second, 86);  // the plot's top
    EXPECT_LE(lower.second, 470);
  }
}

// The dashed lines across the plot: each one's colour and height.
std::vector<std::pair<std::string, double>> RateLinesOf(const std::string& svg) {
  std::vector<std::pair<std::string, double>> lines;
  const std::string dashes = "stroke-dasharray=\"10 5\"";
  for (std::size_t at = svg.find(dashes); at != std::string::npos; at = svg.find(dashes, at + 1)) {
    const std::size_t element = svg.rfind("<line", at);
    const std::size_t height = svg.find("y1=\"", element) + 4;
    const std::size_t colour = svg.find("stroke=\"", element) + 8;
    lines.emplace_back(svg.substr(colour, 7), std::stod(svg.substr(height)));
  }
  return lines;
}

// Each phase's rate is a dashed line across the plot, in the phase's colour, at the height
// that the rate axis gives it; the last position label stays whole inside the picture.
TEST(RatePlot, RateLinesAcrossThePlotAndTheLastLabelWhole) {
  const PhaseTrace write{1, Phase::Write, Steady(4000, 5700, 200, 80)};
  const PhaseTrace read{1, Phase::Read, Steady(4000, 1000)};
  const PlotInput input{"x.dat", "15.12.2026 18:30:12", 84.1, 1000, &write, &read, false, {}};
  const std::string svg = RatePlot(input);
  const double yMax = BuildChart(write.Seconds, read.Seconds).Y.Max;
  const auto height = [&](double rate) { return 470 - (470 - 86) * rate / yMax; };
  const std::vector<std::pair<std::string, double>> lines = RateLinesOf(svg);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "#1f5fbf");
  EXPECT_NEAR(lines[0].second, height(84.1), 0.1);
  EXPECT_EQ(lines[1].first, "#e07000");
  EXPECT_NEAR(lines[1].second, height(1000), 0.1);
  const std::size_t last = svg.find(">4.000</text>");
  ASSERT_NE(last, std::string::npos);
  const double x = std::stod(svg.substr(svg.rfind("x=\"", last) + 3));
  EXPECT_LE(x + 5 * 7.8 / 2, 960);
}

TEST_F(RatePlotFile, ARunWithoutBlocks) {
  PlotInput input{
      "x.dat", "15.12.2026 18:30:12", std::nullopt, std::nullopt, nullptr, nullptr, false, {}};
  const std::string svg = Checked(RatePlot(input));
  EXPECT_NE(svg.find(">Keine Messwerte</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Start 15.12.2026 18:30:12 · Schreiben – · Lesen –</text>"),
            std::string::npos);
}

// A run that ended early says where, in place of the results it never had.
TEST(RatePlot, TheTitleSaysARunStoppedOrFailed) {
  struct Case {
    const char* name;
    std::optional<double> write;
    bool stopped;
    std::string failure;
    std::string line;
  };
  const std::string longFailure(200, 'x');
  const Case cases[] = {
      {"stopped while writing", std::nullopt, true, "", "Schreiben abgebrochen"},
      {"stopped while reading", 1500.5, true, "", "Schreiben 1.501 MByte/s · Lesen abgebrochen"},
      {"failed while writing", std::nullopt, false, "Kein Platz mehr auf dem Datenträger",
       "Schreiben fehlgeschlagen: Kein Platz mehr auf dem Datenträger"},
      {"a long failure is cut", std::nullopt, false, longFailure,
       "Schreiben fehlgeschlagen: " + std::string(50, 'x') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PhaseTrace write{1, Phase::Write, Steady(100, 400)};
    const PlotInput input{
        "x.dat",  "15.12.2026 18:30:12", c.write, std::nullopt, &write, nullptr, c.stopped,
        c.failure};
    const std::string svg = RatePlot(input);
    EXPECT_NE(svg.find(">Start 15.12.2026 18:30:12 · " + c.line + "</text>"), std::string::npos)
        << svg.substr(svg.find(">Start"), 200);
    EXPECT_EQ(svg.find(" –"), std::string::npos);
  }
}

// How often `text` occurs in `svg`.
std::size_t Count(const std::string& svg, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// Two runs in one picture: four curves in two colours, the reads dashed, and a legend line for
// each, which names the run by its date and drive.
TEST_F(RatePlotFile, SeveralRunsEachWithItsCurvesAndLegend) {
  const std::vector<ChartPoint> stick = SeriesPoints(Steady(1000, 40, 600, 12), 40);
  const std::vector<ChartPoint> ssd = SeriesPoints(Steady(1000, 2950), 40);
  const ChartModel chart = BuildRunsChart({{"01.01.2027 10:00 · Stick", 1000, stick, stick},
                                           {"02.01.2027 11:00 · SSD 980", 1000, ssd, ssd}});
  const std::string svg = Checked(ChartSvg(chart, "Vergleich", "zwei Läufe"));
  EXPECT_EQ(Count(svg, "<polyline"), 4u);
  EXPECT_EQ(Count(svg, "<polyline fill=\"none\" stroke=\"#1f5fbf\""), 2u);
  EXPECT_EQ(Count(svg, "<polyline fill=\"none\" stroke=\"#e07000\""), 2u);
  EXPECT_EQ(Count(svg, "stroke-dasharray=\"8 4\" points="), 2u);
  for (const char* name :
       {">01.01.2027 10:00 · Stick · Schreiben</text>", ">01.01.2027 10:00 · Stick · Lesen</text>",
        ">02.01.2027 11:00 · SSD 980 · Schreiben</text>",
        ">02.01.2027 11:00 · SSD 980 · Lesen</text>", ">Vergleich</text>", ">zwei Läufe</text>",
        ">Position in der Datei (MByte)</text>"}) {
    EXPECT_EQ(Count(svg, name), 1u) << name;
  }
  // The faster run's curve stands above the slower one's, both inside the plot.
  const auto ssdPoints = PointsOf(svg, "<polyline fill=\"none\" stroke=\"#e07000\"");
  const auto stickPoints = PointsOf(svg, "<polyline fill=\"none\" stroke=\"#1f5fbf\"");
  ASSERT_FALSE(ssdPoints.empty());
  ASSERT_FALSE(stickPoints.empty());
  EXPECT_LT(ssdPoints.front().second, stickPoints.front().second);
  EXPECT_GE(ssdPoints.front().second, 86);
}

// A drive's rate over dates: the points joined and each a dot, the axis titled and ticked in
// dates.
TEST_F(RatePlotFile, RateOverDatesWithDotsAndDateTicks) {
  const ChartModel chart = BuildDatedChart({{{2027, 1, 1}, {9, 0, 0, 0}, 300},
                                            {{2027, 1, 3}, {9, 0, 0, 0}, 250},
                                            {{2027, 1, 2}, {9, 0, 0, 0}, 280}},
                                           "SEQ1M Q8T1 Lesen");
  const std::string svg = Checked(ChartSvg(chart, "Verlauf", "SSD 980"));
  EXPECT_EQ(Count(svg, "<polyline"), 1u);
  EXPECT_EQ(Count(svg, "<circle"), 3u);
  const auto points = PointsOf(svg, "<polyline");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_LT(points[0].first, points[1].first);
  EXPECT_LT(points[1].first, points[2].first);
  EXPECT_LT(points[0].second, points[2].second);  // the first date had the highest rate
  for (const char* text : {">Datum</text>", ">01.01.2027</text>", ">SEQ1M Q8T1 Lesen</text>"}) {
    EXPECT_EQ(Count(svg, text), 1u) << text;
  }
  EXPECT_EQ(Count(svg, "Position in der Datei"), 0u);
}

}  // namespace
}  // namespace durchsatz
