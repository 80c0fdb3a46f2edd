#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "session/plan/test_plan.h"
#include "session/report.h"
#include "session/timed_report.h"
#include "transfers/drive_profile.h"

namespace durchsatz {

// What a threshold asks of a figure.
enum class DemandKind { MinRate, MinIops, MaxLatency };

// One threshold held against the figure it applies to.
struct Verdict {
  DemandKind Kind = DemandKind::MinRate;
  std::string Row;      // the phase's or profile row's name; empty for the run once over the file
  int ReadPercent = 0;  // 0 writing, 100 reading, between: the mixed phase
  double Required = 0;  // MByte/s, IOPS or µs
  std::optional<double> Figure;  // none where the run failed or stopped before it was measured
  bool Met() const;
};

// What was measured, as the reports show it: the runs once over the file, the time-based
// phases, the profile's rows.
struct MeasuredResults {
  const std::vector<RunRecord>& Runs;
  const std::vector<TimedPhaseRecord>& Timed;
  const std::vector<ProfileRow>& Profile;
};

// Every threshold of the plan against its figures, in the order the phases ran (the profile's
// in the order of its table): the median of the runs once over the file, each time-based
// phase, each profile cell as its table shows it (the median of the passes, or with --best
// their best). A rate applies to every phase or row that no IOPS or latency threshold names.
std::vector<Verdict> JudgeDemands(const TestPlan& plan, const MeasuredResults& measured);

// True when every figure was measured and meets its threshold.
bool AllMet(const std::vector<Verdict>& verdicts);

// "Lesen: 412,3 MByte/s, verlangt mindestens 500." or "RND4K Q1T1 Schreiben: p99 1.234 µs,
// verlangt höchstens 1.000."; for a figure not measured, what was demanded.
std::string ShortfallLine(const Verdict& verdict);

// The option that set the threshold: "--min-read".
std::string DemandOption(const Verdict& verdict);

// Each threshold with its figure and verdict, for --json.
nlohmann::ordered_json VerdictsJson(const std::vector<Verdict>& verdicts);

}  // namespace durchsatz
