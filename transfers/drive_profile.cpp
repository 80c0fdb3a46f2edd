#include "transfers/drive_profile.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kSequentialBlock = 1048576;
constexpr std::int64_t kRandomBlock = 4096;

}  // namespace

std::vector<ProfileRow> ProfileRows() {
  const TimedPhaseShape specs[] = {
      {Access::Sequential, kSequentialBlock, 8, 1, 100},
      {Access::Sequential, kSequentialBlock, 1, 1, 100},
      {Access::Random, kRandomBlock, 32, 1, 100},
      {Access::Random, kRandomBlock, 1, 1, 100},
  };
  std::vector<ProfileRow> rows;
  for (const TimedPhaseShape& shape : specs) rows.push_back({PhaseName(shape), shape, {}, {}});
  return rows;
}

bool RunProfile(TimedRunPlan plan, std::vector<ProfileRow>& rows) {
  plan.Phases.clear();
  for (const int readPercent : {100, 0}) {
    for (const ProfileRow& row : rows) {
      TimedPhaseShape shape = row.Shape;
      shape.ReadPercent = readPercent;
      plan.Phases.push_back(shape);
    }
  }
  const auto measured = plan.Measured;
  plan.Measured = [&rows, measured](int phase, const TimedPhaseResult& result) {
    ProfileRow& row = rows[static_cast<std::size_t>(phase) % rows.size()];
    (static_cast<std::size_t>(phase) < rows.size() ? row.Read : row.Write) = result;
    if (measured) measured(phase, result);
  };
  return RunTimedPhases(plan);
}

}  // namespace durchsatz
