#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/run.h"
#include "os/os.h"

namespace durchsatz {

// One rate of a phase's curve: the mean rate over a span of the phase's clock, placed at the
// middle of the blocks that span covered, with the slowest and fastest finer rate inside it.
struct ChartPoint {
  double Position;  // MByte
  double Rate;      // MByte/s, time-weighted: the blocks of the span over its seconds
  double Low;       // MByte/s, the band of finer detail around the line
  double High;
};

// The colours of a run's phases and of the runs that share a chart, as 0xRRGGBB.
std::uint32_t PhaseColour(Phase phase);
std::uint32_t RunColour(std::size_t run);

struct ChartSeries {
  Phase Traced;
  std::vector<ChartPoint> Points;
  std::string Name = {};  // in the legend; empty: the phase's name
  std::uint32_t Colour = PhaseColour(Traced);
  bool Dashed = false;  // where runs share a chart, their reads
  bool Dots = false;    // a dot at each point, where each point is a run of its own
};

inline constexpr const char* kChartXTitle = "Position in der Datei (MByte)";
inline constexpr const char* kChartYTitle = "Rate (MByte/s)";
inline constexpr const char* kChartDateTitle = "Datum";
inline constexpr const char* kChartNoData = "Keine Messwerte";

struct ChartTick {
  double Value;
  std::string Label;  // German: "1.000", "0,5"
};

// An axis from Min to Max with its ticks at round steps.
struct ChartAxis {
  double Min = 0;
  double Max = 1;
  std::vector<ChartTick> Ticks;
};

// Where a phase's rate fell for good, as the command line's rule finds it.
struct ChartMark {
  Phase Traced;
  double Position;    // MByte
  double RateAfter;   // MByte/s, where the mark's dot sits on the line
  std::string Label;  // "Schreibrate fällt nach 128 MByte von 1.200 auf 40 MByte/s"
};

// A phase's rate, its bytes over its time, as a line across the plot: on a position axis the
// curve of a rate that varies never averages to it by eye, so the picture shows both.
struct ChartRateLine {
  Phase Traced;
  double Rate;        // MByte/s
  std::string Label;  // "Schreiben: 1.928 MByte/s"
};

// The picture of one run in plain numbers; a renderer only maps these to its pixels.
struct ChartModel {
  ChartAxis X;  // position in the file, MByte; or a date, in days
  ChartAxis Y;  // rate, MByte/s
  std::string XTitle = kChartXTitle;
  std::vector<ChartSeries> Series;
  std::vector<ChartRateLine> Rates;
  std::vector<ChartMark> Marks;
  bool Empty() const;
};

// The phases' results in MByte/s, where they ended; a phase without one is drawn at its
// blocks over the time of its last block.
struct PhaseRates {
  std::optional<double> Write;
  std::optional<double> Read;
};

// Each phase's blocks' completion times, seconds from the phase's start; either may be empty.
// `plannedBlocks` keeps the position axis steady while a run is still filling it (0: the
// blocks done).
ChartModel BuildChart(const std::vector<double>& writeSeconds,
                      const std::vector<double>& readSeconds, std::int64_t plannedBlocks = 0,
                      const PhaseRates& results = {});

// One run's curves where several runs share a chart: the points over the position in the
// file, as its own chart computed them.
struct RunCurves {
  std::string Name;  // "02.01.2027 18:30 · Samsung SSD 980"
  double SizeMiB = 0;
  std::vector<ChartPoint> Write;
  std::vector<ChartPoint> Read;
};

// A curve per run and phase, each run in its own colour and its reads dashed, on one pair of
// axes that holds them all.
ChartModel BuildRunsChart(const std::vector<RunCurves>& runs);

// A rate at the local date and time of its run.
struct DatedRate {
  os::LocalDate Date;
  os::LocalTimeOfDay Time;
  double Rate;  // MByte/s
};

// One measure over the dates of its runs, points in the order of time joined, the position
// axis in days with dates on its ticks. `name` names the line in the legend.
ChartModel BuildDatedChart(const std::vector<DatedRate>& rates, const std::string& name);

// The step of a 1-2-5 scale that cuts `range` into about `parts` pieces.
double TickStep(double range, int parts);

// The German name of a phase's line in the legend.
const char* SeriesName(Phase phase);

}  // namespace durchsatz
