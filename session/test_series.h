#pragma once

#include <optional>
#include <vector>

#include "bench/failure_report.h"
#include "session/plan/test_plan.h"
#include "session/report.h"
#include "session/run_end.h"
#include "session/session_display.h"
#include "session/timed_report.h"
#include "trace/rate_trace.h"
#include "transfers/file_pieces.h"

namespace durchsatz {

// The tests of one call and how they ended.
struct SessionOutcome : RunEnd {
  std::vector<RunRecord> Runs;          // the runs that completed
  int InterruptExitCode = 0;            // not 0 when the user stopped the tests
  std::vector<TimedPhaseRecord> Timed;  // the time-based phases measured
  std::vector<ProfileRow> Profile;      // the profile's rows and their passes
};

// Runs the tests the options ask for, one after another, until one fails or the user stops
// them. The test files that a run created and that the end left behind are removed again; a
// file whose create failed is not ours and stays untouched. A test larger than one file may
// grow on its file system runs through the transfer run, which spreads it over several.
SessionOutcome RunSession(const TestPlan& options, SessionDisplay& display);

}  // namespace durchsatz
