#pragma once

#include <optional>
#include <vector>

#include "bench/failure_report.h"
#include "cli/console_display.h"
#include "cli/options.h"
#include "cli/report.h"
#include "trace/rate_trace.h"

namespace durchsatz {

// The tests of one call and how they ended.
struct SessionOutcome {
  std::vector<RunRecord> Runs;              // the runs that completed
  std::optional<FailureReport> Failure;     // the failure that ended the last one
  int InterruptExitCode = 0;                // not 0 when the user stopped the tests
  bool FileRemoved = false;                 // a test file left by the end was removed
  std::optional<std::string> RemoveFailed;  // why that removal failed
  std::string Engine;                       // what moved the blocks; empty before any did
  std::vector<PhaseTrace> Traces;           // each block's time, of the queued runs
};

// Runs the tests the options ask for, one after another, until one fails or the user stops
// them. A test file that a run created and that the end left behind is removed again; a
// file whose create failed is not ours and stays untouched.
SessionOutcome RunSession(const CliOptions& options, ConsoleDisplay& display);

}  // namespace durchsatz
