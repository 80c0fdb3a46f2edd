#include "transfers/drive_profile.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kSequentialBlock = 1048576;
constexpr std::int64_t kRandomBlock = 4096;

}  // namespace

std::vector<ProfileRow> ProfileRows() {
  const TimedPhaseSpec specs[] = {
      {Access::Sequential, kSequentialBlock, 8, 1, 100},
      {Access::Sequential, kSequentialBlock, 1, 1, 100},
      {Access::Random, kRandomBlock, 32, 1, 100},
      {Access::Random, kRandomBlock, 1, 1, 100},
  };
  std::vector<ProfileRow> rows;
  for (const TimedPhaseSpec& spec : specs) rows.push_back({PhaseName(spec), spec, {}, {}});
  return rows;
}

void RunProfile(TimedRunPlan plan, std::vector<ProfileRow>& rows) {
  plan.Phases.clear();
  for (const int readPercent : {100, 0}) {
    for (const ProfileRow& row : rows) {
      TimedPhaseSpec spec = row.Spec;
      spec.ReadPercent = readPercent;
      plan.Phases.push_back(spec);
    }
  }
  const auto measured = plan.Measured;
  plan.Measured = [&rows, measured](int phase, const TimedPhaseResult& result) {
    ProfileRow& row = rows[static_cast<std::size_t>(phase) % rows.size()];
    (static_cast<std::size_t>(phase) < rows.size() ? row.Read : row.Write) = result;
    if (measured) measured(phase, result);
  };
  RunTimedPhases(plan);
}

}  // namespace durchsatz
