/*
 * Draws plots from made-up traces and checks them in two ways: by searching the SVG text, and by
 * having xmllint and rsvg-convert read the file. Both tools must be installed, since a failed
 * command fails the test.
 */
#include "trace/rate_plot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

// Adds 1 / rate for each block and returns the running times. A negative fallsAt means no fall;
// otherwise the block with that index, counted from 0, is the first at slowRate.
std::vector<double> Steady(std::int64_t blocks, double rate, std::int64_t fallsAt = -1,
                           double slowRate = 0) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    now += 1 / (fallsAt >= 0 && block >= fallsAt ? slowRate : rate);
    seconds.push_back(now);
  }
  return seconds;
}

TEST(RatePlot, TickStepsOfOneTwoFive) {
  struct Case {
    double range;
    double step;
  };
  // The step is the smallest of 1, 2 or 5 times a power of ten that covers the range in at most
  // six steps: 1000 / 6 is 166.7, hence 200. An empty range gives 1.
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
    // A missing picture counts as 0 bytes, so the check fails instead of file_size throwing.
    EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 10000u);
    return svg;
  }

  testing::TempFolder folder_;
};

TEST_F(RatePlotFile, BothPhasesWithAxesLegendAndTitle) {
  const PhaseTrace write{1, Phase::Write, Steady(3000, 2950, 2000, 480)};
  const PhaseTrace read{1, Phase::Read, Steady(3000, 3100)};
  // The path mixes markup characters with two bytes that are not UTF-8; each of those must come
  // out as one U+FFFD.
  PlotInput input{"/mnt/a<b>&c\xFF\xFE.dat", "15.12.2026 18:30:12", 1500.5, 3100, &write, &read};
  const std::string svg = Checked(RatePlot(input));
  for (const char* text :
       {"viewBox=\"0 0 960.0 540.0\"", ">Durchsatz: /mnt/a&lt;b&gt;&amp;c\uFFFD\uFFFD.dat</text>",
        ">Start 15.12.2026 18:30:12 · Schreiben 1.501 MByte/s · Lesen 3.100 MByte/s</text>",
        ">Position in der Datei (MByte)</text>", ">Rate (MByte/s)</text>", ">Schreiben</text>",
        ">Lesen</text>", ">3.000</text>", ">500</text>",
        ">Schreibrate fällt nach 2.000 MByte von 2.950 auf 480 MByte/s</text>", "<circle",
        "stroke=\"#1f5fbf\"", "stroke=\"#e07000\""}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  // The read trace keeps its rate, so it must get no slowdown label.
  EXPECT_EQ(svg.find("Leserate"), std::string::npos);
}

TEST_F(RatePlotFile, AFailedRunWithoutBlocks) {
  PlotInput input{"x.dat", "15.12.2026 18:30:12", std::nullopt, std::nullopt, nullptr, nullptr};
  const std::string svg = Checked(RatePlot(input));
  EXPECT_NE(svg.find(">Keine Messwerte</text>"), std::string::npos);
  EXPECT_NE(svg.find("Schreiben – · Lesen –"), std::string::npos);
}

}  // namespace
}  // namespace durchsatz
