#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "bench/failure_report.h"
#include "bench/phase_span.h"
#include "bench/stop_token.h"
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

// What a front end that draws each block's progress itself, as the extended window does, gives
// the session's runs: where their blocks' times go, what learns of each completed block and
// step (as QueuedTestHooks), the runs' clock, and what stops them instead of Ctrl-C and its
// kin. Every run then goes through the queued test, which tells all of it.
struct SessionHooks {
  RateTrace* Trace = nullptr;
  std::function<void(Phase phase, std::int64_t blocksDone, double seconds)> Completed;
  std::function<void(RunStep step, std::int64_t blocksDone)> Stepped;
  PhaseSpan::Clock Clock;
  const StopToken* Stop = nullptr;
};
SessionOutcome RunSession(const TestPlan& options, SessionDisplay& display,
                          const SessionHooks& hooks);

}  // namespace durchsatz
