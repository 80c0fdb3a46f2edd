/*
 * Flattens a table of access shapes into one list of timed phases and files each result back under
 * its row. ProfilePlaceOf alone fixes the order, for building the list and for filing, so the two
 * agree. The table must keep its size during a run.
 */
#include "transfers/drive_profile.h"

namespace durchsatz {

std::vector<ProfileRow> ProfileRowsOf(const std::vector<TimedPhaseShape>& shapes) {
  std::vector<ProfileRow> rows;
  for (const TimedPhaseShape& shape : shapes) rows.push_back({PhaseName(shape), shape, {}, {}});
  return rows;
}

ProfilePlace ProfilePlaceOf(int phase, int rows, int passes) {
  const int perKind = rows * passes;
  // With 4 rows and 2 passes, phase 13 is a write in row 1, pass 1: 13 % 8 / 4 = 1.
  return {phase % rows, phase % perKind / rows, phase < perKind};
}

std::vector<TimedPhaseShape> ProfilePhases(const std::vector<ProfileRow>& rows, int passes) {
  std::vector<TimedPhaseShape> phases;
  const int count = 2 * static_cast<int>(rows.size()) * passes;
  for (int phase = 0; phase < count; ++phase) {
    const ProfilePlace place = ProfilePlaceOf(phase, static_cast<int>(rows.size()), passes);
    TimedPhaseShape shape = rows[static_cast<std::size_t>(place.Row)].Shape;
    shape.ReadPercent = place.Read ? 100 : 0;
    phases.push_back(shape);
  }
  return phases;
}

bool RunProfile(TimedRunPlan plan, std::vector<ProfileRow>& rows, int passes) {
  plan.Phases = ProfilePhases(rows, passes);
  const auto measured = plan.Measured;
  plan.Measured = [&rows, passes, measured](int phase, const TimedPhaseResult& result) {
    const ProfilePlace place = ProfilePlaceOf(phase, static_cast<int>(rows.size()), passes);
    ProfileRow& row = rows[static_cast<std::size_t>(place.Row)];
    (place.Read ? row.Reads : row.Writes).push_back(result);
    // The result is filed first, so the caller's callback already finds it in `rows`.
    if (measured) measured(phase, result);
  };
  return RunTimedPhases(plan);
}

}  // namespace durchsatz
