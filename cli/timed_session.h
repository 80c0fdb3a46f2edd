#pragma once

#include "cli/session.h"
#include "session/test_plan.h"

namespace durchsatz {

// Runs the time-based phases the options ask for, or the profile: one test file, laid out
// first, removed at the end or after a failure or a stop. Without --json each phase's line
// (or the profile's table) goes to standard output as it is measured; on a live terminal a
// progress line stands where the next result will.
SessionOutcome RunTimedSession(const TestPlan& options, bool live);

}  // namespace durchsatz
