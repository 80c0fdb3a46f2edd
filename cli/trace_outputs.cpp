/*
 * Turns the block times of the traced phases into two optional files, a CSV and a plot, and into
 * lines about slowdowns. Constructing a TraceOutputs already creates the files, and Write later
 * commits their content, so a path that cannot be created is noted in error_ before there is
 * anything to write. SlowdownLines needs neither file and only reads the phases.
 */
#include "cli/trace_outputs.h"

#include <cstdio>
#include <optional>

#include "bench/shown_path.h"
#include "trace/rate_plot.h"
#include "trace/slowdown.h"
#include "trace/trace_csv.h"

namespace durchsatz {
namespace {

std::string Named(const std::string& path, const char* option) {
  return "Die Datei „" + ShownPath(path) + "“ (" + option + ")";
}

std::unique_ptr<OutputFile> Create(const std::string& path, const char* option,
                                   std::string& error) {
  // An empty path yields a null pointer, which makes Write skip this output.
  if (path.empty()) return nullptr;
  auto file = std::make_unique<OutputFile>(path);
  // The first message is kept: a second file that fails too does not replace it.
  if (!file->Error().empty() && error.empty()) {
    error = Named(path, option) + " lässt sich nicht anlegen: " + file->Error() + ".";
  }
  return file;
}

// "15.12.2026 18:30:12"
std::string DateTimeText(const os::LocalDateTime& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", time.Date.Day, time.Date.Month,
                time.Date.Year, time.Time.Hour, time.Time.Minute, time.Time.Second);
  return text;
}

// The last run that measured anything: with its results when it completed.
std::string PlotOf(const CliOptions& options, const std::vector<PhaseTrace>& phases,
                   const std::vector<RunRecord>& runs, const os::LocalDateTime& started) {
  PlotInput input;
  input.Path = options.Path;
  input.Started = DateTimeText(started);
  const int run = phases.empty() ? 0 : phases.back().Run;
  for (const PhaseTrace& phase : phases) {
    if (phase.Run != run) continue;
    (phase.Traced == Phase::Write ? input.Write : input.Read) = &phase;
  }
  // Run numbers start at 1 and `runs` holds completed runs only. If run 3 was stopped, `runs` has
  // two entries, 3 <= 2 fails, and the plot gets its curves without result rates.
  if (run >= 1 && static_cast<std::size_t>(run) <= runs.size()) {
    input.WriteRate = runs[static_cast<std::size_t>(run - 1)].Write.Rate;
    input.ReadRate = runs[static_cast<std::size_t>(run - 1)].Read.Rate;
  }
  return RatePlot(input);
}

}  // namespace

// Both Create calls write into error_, so it has to be constructed before trace_ and plot_.
TraceOutputs::TraceOutputs(const CliOptions& options)
    : options_(options),
      trace_(Create(options.TracePath, "--trace", error_)),
      plot_(Create(options.PlotPath, "--plot", error_)) {}

std::vector<std::string> TraceOutputs::Write(const std::vector<PhaseTrace>& phases,
                                             const std::vector<RunRecord>& runs,
                                             const os::LocalDateTime& started) {
  std::vector<std::string> failures;
  // The outputs are independent: a failed CSV adds its message and the plot is still written.
  if (trace_ && !trace_->Commit(TraceCsv(phases, options_.IntervalSeconds))) {
    failures.push_back(Named(options_.TracePath, "--trace") +
                       " ließ sich nicht schreiben: " + trace_->Error() + ".");
  }
  if (plot_ && !plot_->Commit(PlotOf(options_, phases, runs, started))) {
    failures.push_back(Named(options_.PlotPath, "--plot") +
                       " ließ sich nicht schreiben: " + plot_->Error() + ".");
  }
  return failures;
}

std::vector<std::string> SlowdownLines(const std::vector<PhaseTrace>& phases, bool manyRuns) {
  std::vector<std::string> lines;
  for (const PhaseTrace& phase : phases) {
    if (const std::optional<Slowdown> slowdown = FindSlowdown(phase.Seconds)) {
      const std::string run = manyRuns ? "Lauf " + std::to_string(phase.Run) + ": " : "";
      lines.push_back(run + SlowdownLine(phase.Traced, *slowdown));
    }
  }
  return lines;
}

}  // namespace durchsatz
