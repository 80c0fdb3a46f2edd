#pragma once

#include <string>
#include <vector>

#include "bench/stop_token.h"
#include "session/plan/test_plan.h"
#include "session/session_display.h"
#include "session/test_series.h"

namespace durchsatz {

// Runs the time-based phases the options ask for, or the profile: one test file, laid out
// first, removed at the end or after a failure or a stop. Without --json each phase's line
// (or the profile's table) goes to the display as it is measured, and on a live display a
// progress line stands where the next result will.
SessionOutcome RunTimedSession(const TestPlan& options, SessionDisplay& display);
// The same, ended early by `stop` (a window's Stopp) instead of Ctrl-C and its kin.
SessionOutcome RunTimedSession(const TestPlan& options, SessionDisplay& display,
                               const StopToken& stop);

// The rows of the preset that the word names (ProfilePresets), nothing measured yet, as the
// profile's phases and its table take them.
std::vector<ProfileRow> PresetRows(const std::string& preset);

}  // namespace durchsatz
