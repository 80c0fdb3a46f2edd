#pragma once

#include <optional>
#include <string>

#include "chart/chart_model.h"
#include "trace/rate_trace.h"

namespace durchsatz {

// What the picture of one run shows.
struct PlotInput {
  std::string Path;                 // the test file, whatever its bytes
  std::string Started;              // "15.12.2026 18:30:12"
  std::optional<double> WriteRate;  // the phases' results in MByte/s, when they ended
  std::optional<double> ReadRate;
  const PhaseTrace* Write = nullptr;  // the run's phases, when they recorded blocks
  const PhaseTrace* Read = nullptr;
  bool Stopped = false;  // the run was stopped: the phase it stopped in says "abgebrochen"
  std::string Failure;   // the failure that ended the run, in the command line's words
};

// A self-contained SVG of the run's chart: MByte/s over the position in the file, a line for
// each phase with its finer rates as a faint band, each phase's rate as a labelled line across,
// round ticks, a legend, and where a phase's rate fell for good.
std::string RatePlot(const PlotInput& input);

// Any chart as such a picture, with a bold title and a line under it (cut where it would
// leave the picture).
std::string ChartSvg(const ChartModel& chart, const std::string& title, const std::string& line);

}  // namespace durchsatz
