/*
 * Creates the --trace and --plot files before a run, turning away names that collide with the
 * test's own files or with each other, and writes both whole afterwards. The constructor leaves at
 * most one sentence in error_, and Create does nothing once that is set, so the first problem
 * found is the one reported. After the run, Write renders the phases as CSV and the last run among
 * them as a picture. SlowdownLines needs no files and turns the same phases into console lines.
 */
#include "session/trace_outputs.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "bench/shown_path.h"
#include "chart/rate_plot.h"
#include "trace/slowdown.h"
#include "trace/trace_csv.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

std::string Named(const std::string& path, const char* option) {
  return "Die Datei „" + ShownPath(path) + "“ (" + option + ")";
}

std::string Quoted(const std::string& path) { return "„" + ShownPath(path) + "“"; }

// 2 for "test.dat.2": the number of the test's file that a name would be, were it one.
int PieceNumberOf(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  // No dot, nothing after the last dot or a leading zero means piece 1, so "test.dat.02" is not
  // taken for a second file.
  if (dot == std::string::npos || dot + 1 >= name.size() || name[dot + 1] == '0') return 1;
  int piece = 1;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + dot + 1, end, piece);
  // The number must reach to the end of the name: "test.dat.2x" parses as 2 but stops early and
  // gives 1, as do a number too large for int and anything below 2.
  return error == std::errc{} && stop == end && piece >= 2 ? piece : 1;
}

// The test deletes its files at the end, and an output under one of their names would
// either be overwritten by the test or stand in its place afterwards, as someone's data.
std::string TestFileRefusal(const OutputFile& file, const std::string& named,
                            const std::string& testPath) {
  if (testPath.empty()) return "";
  const std::string own = "; eine Ausgabe braucht einen eigenen Namen.";
  if (file.Replaces(testPath)) return named + " ist die Testdatei " + Quoted(testPath) + own;
  // The output's own suffix picks the one piece name to compare: for a test on "test.dat", the
  // target "test.dat.3" gives 3, and only the name of piece 3 is checked.
  const int piece = PieceNumberOf(file.Target());
  if (piece < 2 || !file.Replaces(PieceName(testPath, piece))) return "";
  const std::string number = std::to_string(piece);
  return named + " ist " + Quoted(PieceName(testPath, piece)) + ", die " + number +
         ". Datei eines Tests auf " + Quoted(testPath) + ", der mehr als eine Datei braucht" + own;
}

std::unique_ptr<OutputFile> Create(const std::string& path, const char* option,
                                   const std::string& testPath, std::string& error) {
  // An option that was not given and an earlier error both yield null, so after a refused --trace
  // the --plot file is not created.
  if (path.empty() || !error.empty()) return nullptr;
  auto file = std::make_unique<OutputFile>(path);
  // The object is returned even when refused; callers learn of that only from `error`.
  error = OutputRefusal(*file, Named(path, option), testPath);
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
std::string PlotOf(const TestPlan& options, const std::vector<PhaseTrace>& phases,
                   const std::vector<RunRecord>& runs, const os::LocalDateTime& started,
                   const PlotEnding& ending) {
  PlotInput input;
  input.Path = options.Path;
  input.Started = DateTimeText(started);
  input.Stopped = ending.Stopped;
  input.Failure = ending.Failure;
  // Takes the phases to be in run order, so the last one names the run to draw; without phases, 0
  // matches no record.
  const int run = phases.empty() ? 0 : phases.back().Run;
  for (const PhaseTrace& phase : phases) {
    if (phase.Run != run) continue;
    (phase.Traced == Phase::Write ? input.Write : input.Read) = &phase;
  }
  // Runs count from 1 and records from 0: run 2 reads runs[1]. If run 3 left phases but there are
  // only two records, the picture gets no result rates.
  if (run >= 1 && static_cast<std::size_t>(run) <= runs.size()) {
    input.WriteRate = runs[static_cast<std::size_t>(run - 1)].Write.Rate;
    input.ReadRate = runs[static_cast<std::size_t>(run - 1)].Read.Rate;
  }
  return RatePlot(input);
}

}  // namespace

std::string OutputRefusal(const OutputFile& file, const std::string& named,
                          const std::string& testPath) {
  // A file that could not be created reports its own reason; only one that exists is compared with
  // the test's names.
  if (!file.Error().empty() || file.Refused() != SpecialFile::None) {
    return CreateFailure(file, named);
  }
  return TestFileRefusal(file, named, testPath);
}

// `options` is kept by reference and must outlive this object, as Write still reads the paths and
// the interval from it.
TraceOutputs::TraceOutputs(const TestPlan& options)
    : options_(options), trace_(Create(options.TracePath, "--trace", options.Path, error_)) {
  // The same file under two spellings: only the second would stay.
  if (error_.empty() && trace_ && !options.PlotPath.empty() && trace_->Replaces(options.PlotPath)) {
    error_ = "„--trace“ und „--plot“ nennen dieselbe Datei " + Quoted(options.PlotPath) + ".";
  }
  // Created in the body and not in the initializer list, so that the comparison above can set
  // error_ first and keep Create from touching the shared file.
  plot_ = Create(options.PlotPath, "--plot", options.Path, error_);
}

std::vector<std::string> TraceOutputs::Write(const std::vector<PhaseTrace>& phases,
                                             const std::vector<RunRecord>& runs,
                                             const os::LocalDateTime& started,
                                             const PlotEnding& ending) {
  std::vector<std::string> failures;
  // A null file means the option was not given and is no failure. Both files are tried, so a
  // failed trace does not cost the picture.
  if (trace_ && !trace_->Commit(TraceCsv(phases, options_.IntervalSeconds))) {
    failures.push_back(Named(options_.TracePath, "--trace") +
                       " ließ sich nicht schreiben: " + trace_->Error() + ".");
  }
  if (plot_ && !plot_->Commit(PlotOf(options_, phases, runs, started, ending))) {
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
