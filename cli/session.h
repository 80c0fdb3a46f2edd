#pragma once

#include <optional>
#include <vector>

#include "bench/failure_report.h"
#include "cli/console_display.h"
#include "session/test_plan.h"
#include "session/report.h"
#include "session/timed_report.h"
#include "trace/rate_trace.h"
#include "transfers/file_pieces.h"

namespace durchsatz {

// The tests of one call and how they ended.
struct SessionOutcome {
  std::vector<RunRecord> Runs;              // the runs that completed
  std::optional<FailureReport> Failure;     // the failure that ended the last one
  int InterruptExitCode = 0;                // not 0 when the user stopped the tests
  bool FileRemoved = false;                 // a test file left by the end was removed
  int FilesRemoved = 0;                     // how many; several where one could not hold it
  int Files = 0;                            // the most files one run used
  std::optional<std::string> RemoveFailed;  // why that removal failed
  bool FolderDetached = false;  // the file that failed to go lies on an unmounted medium
  int LeftAlone = 0;   // test files whose names another file had taken, which stays untouched
  std::string Engine;  // what moved the blocks; empty before any did
  std::vector<PhaseTrace> Traces;       // each block's time, of the queued runs
  std::vector<TimedPhaseRecord> Timed;  // the time-based phases measured
};

// Runs the tests the options ask for, one after another, until one fails or the user stops
// them. The test files that a run created and that the end left behind are removed again; a
// file whose create failed is not ours and stays untouched. A test larger than one file may
// grow on its file system runs through the transfer run, which spreads it over several.
SessionOutcome RunSession(const TestPlan& options, ConsoleDisplay& display);

// Removes the test files that a stopped or failed run left, and says so in the outcome.
// Files already gone, as they are after a failure behind the run's own delete, are no failure.
void RemoveLeftovers(MadeFiles& made, SessionOutcome& outcome);

}  // namespace durchsatz
