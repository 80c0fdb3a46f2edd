#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transfers/timed_run.h"

namespace durchsatz {

// One row of the table drive reviews compare: a way of access, read and written.
struct ProfileRow {
  std::string Name;  // "SEQ1M Q8T1"
  TimedPhaseShape Shape;
  std::optional<TimedPhaseResult> Read;   // empty until measured
  std::optional<TimedPhaseResult> Write;  // empty until measured
};

// The rows in the order they are shown: SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1, RND4K Q1T1.
std::vector<ProfileRow> ProfileRows();

inline constexpr std::int64_t kProfileFileBytes = std::int64_t{1024} * 1048576;
inline constexpr double kProfilePauseSeconds = 1;

// Runs every row's read and then every row's write on one test file, all reads first so that
// they find the file as it was laid out. `plan` gives the file, the time per phase and the
// callbacks; its phases are the profile's. The rows measured until a failure or a stop stay in
// `rows`; false when a stop ended it, as RunTimedPhases.
bool RunProfile(TimedRunPlan plan, std::vector<ProfileRow>& rows);

}  // namespace durchsatz
