#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "bench/shown_path.h"
#include "bench/test_file.h"
#include "bench/test_path.h"
#include "bench/texts.h"
#include "cli/console_display.h"
#include "os/io_codes.h"
#include "os/os.h"
#include "os/standard_streams.h"
#include "session/free_space.h"
#include "session/json_report.h"
#include "session/os/interrupt.h"
#include "session/os/os.h"
#include "session/plan/access_options.h"
#include "session/plan/options.h"
#include "session/report.h"
#include "session/test_series.h"
#include "session/timed_session.h"
#include "session/trace_outputs.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
constexpr int kMediumDamaged = 3;  // --verify found sectors that did not come back intact

void Say(const std::string& text) { std::fprintf(stderr, "durchsatz-cli: %s\n", text.c_str()); }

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

void ReportEnd(const TestPlan& options, const SessionOutcome& outcome) {
  if (outcome.Failure) {
    Say(FailureLine(options, *outcome.Failure,
                    "Dieses Dateisystem kann den Seitencache nicht umgehen (--direct)."));
  }
  if (outcome.InterruptExitCode == session_os::kReaderGoneExitCode) {
    Say("Abgebrochen: Die Ausgabe wird nicht mehr gelesen.");
  } else if (outcome.InterruptExitCode != 0) {
    Say("Abgebrochen.");
  }
  for (const std::string& line : LeftoverLines(outcome, ShownPath(options.Path) + ": ")) Say(line);
}

void ReportText(const TestPlan& options, const SessionOutcome& outcome) {
  if (options.RunsGiven && !outcome.Runs.empty()) {
    std::printf("%s\n%s\n",
                SpreadLine("Schreiben", SpreadOf(Rates(outcome.Runs, &RunRecord::Write))).c_str(),
                SpreadLine("Lesen", SpreadOf(Rates(outcome.Runs, &RunRecord::Read))).c_str());
  }
  std::string note = CacheNote(outcome.Runs);
  if (!outcome.Timed.empty()) {
    note = PageCacheNote(std::int64_t{options.Size} * 1048576, session_os::PhysicalMemoryBytes());
  }
  if (!options.Direct && !note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
}

void ReportJson(const TestPlan& options, const os::LocalDateTime& started,
                const SessionOutcome& outcome) {
  const std::string report = JsonReportOf(options, started, outcome.Runs, outcome,
                                          WantsTimedPhases(options) ? &outcome.Timed : nullptr);
  std::printf("%s\n", report.c_str());
}

bool AnyDamaged(const std::vector<RunRecord>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const RunRecord& run) {
    return run.Verified && !run.Verified->Tally.Sound();
  });
}

// True when every file asked for was written.
bool WriteTraceOutputs(const TestPlan& options, TraceOutputs& outputs,
                       const SessionOutcome& outcome, const os::LocalDateTime& started) {
  if (!options.Json) {
    for (const std::string& line : SlowdownLines(outcome.Traces, options.Runs > 1)) {
      std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
  }
  const std::vector<std::string> failures = outputs.Write(outcome.Traces, outcome.Runs, started);
  for (const std::string& failure : failures) Say(failure);
  return failures.empty();
}

int Run(const TestPlan& given) {
  TraceOutputs outputs(given);
  if (!outputs.Error().empty()) {
    Say(outputs.Error());
    return kBadUsage;
  }
  LoadRegionalTimeSettings();
  session_os::CatchInterrupts(ShownPath(given.Path));
  const os::LocalDateTime started = os::ReadLocalDateTime();
  TestPlan options = given;
  SessionOutcome outcome;
  if (options.SizeIsFreeSpace) outcome.Failure = TakeFreeSpace(options);
  const bool live = !options.Json && session_os::OutputIsLiveTerminal();
  ConsoleDisplay display(options.Path, options.SizeText, stdout, live);
  if (!outcome.Failure) {
    outcome = WantsTimedPhases(options) ? RunTimedSession(options, display)
                                        : RunSession(options, display);
  }
  std::fflush(stdout);
  ReportEnd(options, outcome);
  const bool written = WriteTraceOutputs(options, outputs, outcome, started);
  if (outcome.InterruptExitCode != 0) return outcome.InterruptExitCode;
  if (options.Json) {
    ReportJson(options, started, outcome);
  } else if (!outcome.Failure) {
    ReportText(options, outcome);
  }
  if (outcome.Failure || !written) return kFailed;
  return AnyDamaged(outcome.Runs) ? kMediumDamaged : kSucceeded;
}

// Output that did not arrive is a failure too, or a script reads a result that is not there.
// A pipe whose reader has gone keeps the code scripts knew from the signal, also where only
// the last output met it, after the run.
int CheckedOutput(int exitCode) {
  const bool outputLost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const bool readerGone = session_os::InterruptExitCode() == session_os::kReaderGoneExitCode;
  if (outputLost && !readerGone) Say("Die Ausgabe ließ sich nicht schreiben.");
  const bool errorsLost = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  if (exitCode != kSucceeded) return exitCode;
  if (readerGone) return session_os::kReaderGoneExitCode;
  return outputLost || errorsLost ? kFailed : kSucceeded;
}

int Main(int argc, char** argv) {
  session_os::UseUtf8Console();
  const CommandLine call = ParseOptions(argc, argv);
  if (call.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return kSucceeded;
  }
  if (call.Version) {
    std::printf("durchsatz-cli %s\n", DURCHSATZ_VERSION);
    return kSucceeded;
  }
  if (!call.Error.empty()) {
    Say(call.Error);
    std::fputs("Weitere Informationen mit „durchsatz-cli --help“.\n", stderr);
    return kBadUsage;
  }
  TestPlan options = call.Plan;
  options.Existing = TakeoverSeen(options.Path);
  if (const std::string refusal = UsageRefusal(options, options.Existing); !refusal.empty()) {
    Say(refusal);
    return kBadUsage;
  }
  return Run(options);
}

}  // namespace
}  // namespace durchsatz

int main(int argc, char** argv) {
  durchsatz::os::OpenMissingStandardStreams();
  try {
    return durchsatz::CheckedOutput(durchsatz::Main(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "durchsatz-cli: %s\n",
                 durchsatz::DescribeFailure(failure).Message.c_str());
    return durchsatz::kFailed;
  }
}
