#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/failure_report.h"
#include "os/os.h"
#include "session/plan/test_plan.h"
#include "session/report.h"
#include "session/run_end.h"
#include "session/thresholds.h"
#include "session/timed_report.h"
#include "trace/rate_trace.h"

namespace durchsatz {

// Where the test file lay; std::nullopt where the system could not say.
struct Placement {
  std::optional<std::string> FileSystem;
  std::optional<std::string> Device;
};

// What a script learns of one call: the object that --json prints on one line.
struct JsonInput {
  const TestPlan& Options;
  os::LocalDateTime Started;
  Placement Place;
  const std::vector<RunRecord>& Runs;
  const FailureReport* Failure = nullptr;  // set when a test failed
  bool FileRemoved = false;                // the failed test's file was removed again
  int Files = 0;       // the most files one run used: several where one file could not hold it
  std::string Engine;  // what moved the blocks; empty before any did
  const std::vector<PhaseTrace>* Traces = nullptr;       // each block's time, of the queued runs
  const std::vector<TimedPhaseRecord>* Timed = nullptr;  // set when time-based phases ran
  const char* Program = "durchsatz-cli";                 // who wrote the object
  // Whether the user stopped the run, for the extended window's saved result; the command
  // line's object has no such field.
  std::optional<bool> Stopped = std::nullopt;
  const std::vector<ProfileRow>* Profile = nullptr;  // set when the profile ran
  const std::vector<Verdict>* Verdicts = nullptr;    // set when the call gave thresholds
};

std::string JsonReport(const JsonInput& input);

// The object of a run that ended so, its test file's place asked of the system now. `timed`
// is set when time-based phases ran, `profile` when they were the profile's, `verdicts` when
// the call gave thresholds.
std::string JsonReportOf(const TestPlan& plan, const os::LocalDateTime& started,
                         const std::vector<RunRecord>& runs, const RunEnd& end,
                         const std::vector<TimedPhaseRecord>* timed = nullptr,
                         const std::vector<ProfileRow>* profile = nullptr,
                         const std::vector<Verdict>* verdicts = nullptr);

// The object the extended window saves for its run: named for the window ("durchsatz"), and
// saying whether the user stopped the run, so that a stopped run does not read as one that
// measured nothing.
// `timed` is set when time-based phases ran.
std::string WindowJsonReport(const TestPlan& plan, const os::LocalDateTime& started,
                             const std::vector<RunRecord>& runs, const RunEnd& end, bool stopped,
                             const std::vector<TimedPhaseRecord>* timed = nullptr);

// "2026-12-15T10:20:30+01:00"
std::string Iso8601(const os::LocalDateTime& time);

}  // namespace durchsatz
