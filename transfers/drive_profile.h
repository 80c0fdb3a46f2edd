#pragma once

#include <string>
#include <vector>

#include "transfers/timed_run.h"

namespace durchsatz {

// One row of the table drive reviews compare: a way of access, read and written.
struct ProfileRow {
  std::string Name;  // "SEQ1M Q8T1"
  TimedPhaseShape Shape;
  std::vector<TimedPhaseResult> Reads;   // one a pass measured, in the order of the passes
  std::vector<TimedPhaseResult> Writes;  // likewise
};

// The rows of these shapes, in this order, nothing measured yet.
std::vector<ProfileRow> ProfileRowsOf(const std::vector<TimedPhaseShape>& shapes);

// Where a phase of the profile belongs: its row, its pass (both from 0), and whether it reads.
struct ProfilePlace {
  int Row = 0;
  int Pass = 0;
  bool Read = true;
};

// The profile's phases run every pass of the reads first, so that they find the file as it
// was laid out, then every pass of the writes; within a pass the rows in their order, so that
// a row's passes lie apart in time and a passing disturbance does not take all of them.
ProfilePlace ProfilePlaceOf(int phase, int rows, int passes);
std::vector<TimedPhaseShape> ProfilePhases(const std::vector<ProfileRow>& rows, int passes);

inline constexpr double kProfilePauseSeconds = 1;

// Runs the profile's phases (ProfilePhases) on one test file. `plan` gives the file, the time
// per phase and the callbacks; its phases are the profile's. The passes measured until a
// failure or a stop stay in `rows`; false when a stop ended it, as RunTimedPhases.
bool RunProfile(TimedRunPlan plan, std::vector<ProfileRow>& rows, int passes);

}  // namespace durchsatz
