#include "session/call.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "bench/shown_path.h"
#include "bench/test_file.h"
#include "bench/test_path.h"
#include "bench/texts.h"
#include "os/os.h"
#include "session/free_space.h"
#include "session/json_report.h"
#include "session/os/interrupt.h"
#include "session/os/os.h"
#include "session/plan/access_options.h"
#include "session/plan/text_wrap.h"
#include "session/prometheus_report.h"
#include "session/report.h"
#include "session/test_series.h"
#include "session/thresholds.h"
#include "session/timed_session.h"
#include "session/trace_outputs.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

// The names of the files a test takes: the path, and the further ones where one file cannot
// hold it, as far as their number is known now.
std::vector<std::string> TestFileNames(const TestPlan& options) {
  const std::int64_t files =
      options.SizeIsFreeSpace ? 1 : FilesNeeded(options.Size, os::LargestFileBytes(options.Path));
  std::vector<std::string> names;
  for (int piece = 1; piece <= std::max<std::int64_t>(files, 1); ++piece) {
    names.push_back(PieceName(options.Path, piece));
  }
  return names;
}

// A path that no test can use is refused with its reason, a link among them: it leads
// wherever someone pointed it, and in a folder others may write to, such as /tmp, a run as
// root would write and keep a file of root's there. A file that holds data may be someone's
// work: the run would overwrite and delete it, so it is refused unless asked for. All are
// looked at before anything is opened. `seen` is what the look at DATEI itself found, which
// the open then holds the file to.
std::string UsageRefusal(const TestPlan& options, const os::Takeover& seen) {
  for (const std::string& name : TestFileNames(options)) {
    if (std::string refusal = TestPathRefusal(name); !refusal.empty()) return refusal;
    if (options.Overwrite) continue;
    const bool first = name == options.Path;
    const std::optional<std::uint64_t> size = !first ? os::RegularFileSize(name)
                                              : seen.What == os::Takeover::Kind::FileOfSize
                                                  ? std::optional<std::uint64_t>(seen.Bytes)
                                                  : std::nullopt;
    if (!size || *size == 0) continue;
    return ShownPath(name) + ": Die Datei enthält schon Daten (" + ByteCount(*size) +
           "); der Test würde sie überschreiben und löschen. --overwrite erlaubt das.";
  }
  return "";
}

constexpr const char* kBypassRefused =
    "Dieses Dateisystem kann den Seitencache nicht umgehen (--direct).";
// The profile bypasses the cache without being asked, so the refusal says what to do instead.
constexpr const char* kProfileBypassRefused =
    "Dieses Dateisystem kann den Seitencache nicht umgehen (--profile tut das ohne --cache); "
    "mit --cache misst das Profil über den Seitencache.";

void ReportEnd(const TestPlan& options, const SessionOutcome& outcome, CallDisplay& display) {
  if (outcome.Failure) {
    display.ShowFailure(FailureLine(options, *outcome.Failure,
                                    options.Profile ? kProfileBypassRefused : kBypassRefused));
  }
  if (outcome.InterruptExitCode == session_os::kReaderGoneExitCode) {
    display.ShowFailure("Abgebrochen: Die Ausgabe wird nicht mehr gelesen.");
  } else if (outcome.InterruptExitCode != 0) {
    display.ShowFailure("Abgebrochen.");
  }
  for (const std::string& line : LeftoverLines(outcome, ShownPath(options.Path) + ": ")) {
    display.ShowFailure(line);
  }
}

void ReportText(const TestPlan& options, const SessionOutcome& outcome, CallDisplay& display) {
  if (options.RunsGiven && !outcome.Runs.empty()) {
    display.ShowReportLine(
        SpreadLine("Schreiben", SpreadOf(Rates(outcome.Runs, &RunRecord::Write))));
    display.ShowReportLine(SpreadLine("Lesen", SpreadOf(Rates(outcome.Runs, &RunRecord::Read))));
  }
  std::string note = CacheNote(outcome.Runs, "--direct");
  if (!outcome.Timed.empty()) {
    const std::int64_t fileBytes = std::int64_t{options.Size} * 1048576;
    const std::int64_t memoryBytes = session_os::PhysicalMemoryBytes();
    note = options.Profile ? PageCacheNote(fileBytes, memoryBytes, "mit --cache")
                           : PageCacheNote(fileBytes, memoryBytes);
    // The profile's note stands beside its table, which is as wide as a console.
    if (options.Profile && !note.empty()) {
      note = Wrapped("", 0, note);
      note.pop_back();  // the display ends the last line
    }
  }
  if (!options.Direct && !note.empty()) display.ShowNote(note);
}

std::string JsonOf(const TestPlan& options, const os::LocalDateTime& started,
                   const SessionOutcome& outcome, const std::vector<Verdict>& verdicts) {
  return JsonReportOf(
      options, started, outcome.Runs, outcome, WantsTimedPhases(options) ? &outcome.Timed : nullptr,
      options.Profile ? &outcome.Profile : nullptr, options.Demands.Any() ? &verdicts : nullptr);
}

// One line a shortfall, after the results, beside the other lines on what the exit code means.
void ReportShortfalls(const std::vector<Verdict>& verdicts, CallDisplay& display) {
  display.FlushReport();
  for (const Verdict& verdict : verdicts) {
    if (verdict.Figure && !verdict.Met()) display.ShowNote(ShortfallLine(verdict));
  }
}

bool AnyDamaged(const std::vector<RunRecord>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const RunRecord& run) {
    return run.Verified && !run.Verified->Tally.Sound();
  });
}

// True when every file asked for was written.
bool WriteTraceOutputs(const TestPlan& options, TraceOutputs& outputs,
                       const SessionOutcome& outcome, const os::LocalDateTime& started,
                       CallDisplay& display) {
  if (!options.Json) {
    for (const std::string& line : SlowdownLines(outcome.Traces, options.Runs > 1)) {
      display.ShowReportLine(line);
    }
    display.FlushReport();
  }
  const std::vector<std::string> failures = outputs.Write(outcome.Traces, outcome.Runs, started);
  for (const std::string& failure : failures) display.ShowFailure(failure);
  return failures.empty();
}

// What the call ends with once its run and its outputs are done. A failure says more than a
// damaged medium, and that more than a slow one.
int EndCode(const SessionOutcome& outcome, bool written, const std::vector<Verdict>& verdicts) {
  if (outcome.InterruptExitCode != 0) return outcome.InterruptExitCode;
  if (outcome.Failure || !written) return kCallFailed;
  if (AnyDamaged(outcome.Runs)) return kCallMediumDamaged;
  return AllMet(verdicts) ? kCallSucceeded : kCallBelowThreshold;
}

double SecondsSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

// The metrics tell the code the call ends with, so they are written last; a file that
// cannot take them makes the call a failed one, as any output lost does.
int WriteMetrics(const TestPlan& options, PrometheusOutput& metrics, const SessionOutcome& outcome,
                 const std::vector<Verdict>& verdicts, int code, CallDisplay& display) {
  if (options.PrometheusPath.empty()) return code;
  const std::string failure = metrics.Write(
      {options, outcome, verdicts, MetricsPlaceOf(options.Path), code, SecondsSince1970()});
  if (failure.empty()) return code;
  display.ShowFailure(failure);
  return outcome.InterruptExitCode != 0 ? code : kCallFailed;
}

int RunTests(const TestPlan& given, CallDisplay& display, const RunKeeper& keep) {
  TraceOutputs outputs(given);
  if (!outputs.Error().empty()) {
    display.ShowFailure(outputs.Error());
    return kCallBadUsage;
  }
  PrometheusOutput metrics(given);
  if (!metrics.Error().empty()) {
    display.ShowFailure(metrics.Error());
    return kCallBadUsage;
  }
  LoadRegionalTimeSettings();
  session_os::CatchInterrupts(ShownPath(given.Path));
  const os::LocalDateTime started = os::ReadLocalDateTime();
  TestPlan options = given;
  SessionOutcome outcome;
  if (options.SizeIsFreeSpace) {
    outcome.Failure = TakeFreeSpace(options);
    display.SetSizeText(options.SizeText);
  }
  if (!outcome.Failure) {
    outcome = WantsTimedPhases(options) ? RunTimedSession(options, display)
                                        : RunSession(options, display);
  }
  display.FlushReport();
  ReportEnd(options, outcome, display);
  const bool written = WriteTraceOutputs(options, outputs, outcome, started, display);
  const std::vector<Verdict> verdicts =
      JudgeDemands(options, {outcome.Runs, outcome.Timed, outcome.Profile});
  const std::string json = options.Json || keep ? JsonOf(options, started, outcome, verdicts) : "";
  if (outcome.InterruptExitCode == 0) {
    if (options.Json) {
      display.ShowReportLine(json);
    } else if (!outcome.Failure) {
      ReportText(options, outcome, display);
    }
    if (!outcome.Failure && written) ReportShortfalls(verdicts, display);
  }
  display.FlushReport();
  if (keep) keep(json, outcome.InterruptExitCode != 0);
  const int code = EndCode(outcome, written, verdicts);
  return WriteMetrics(options, metrics, outcome, verdicts, code, display);
}

}  // namespace

int RunCall(const TestPlan& plan, CallDisplay& display, const RunKeeper& keep) {
  TestPlan options = plan;
  options.Existing = TakeoverSeen(options.Path);
  if (const std::string refusal = UsageRefusal(options, options.Existing); !refusal.empty()) {
    display.ShowFailure(refusal);
    return kCallBadUsage;
  }
  return RunTests(options, display, keep);
}

}  // namespace durchsatz
