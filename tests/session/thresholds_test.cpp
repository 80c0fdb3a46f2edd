/*
 * Checks how JudgeDemands holds measured figures against a plan's thresholds, for whole-file runs,
 * timed phases and profile rows. Small builders make plans and results with round figures; each
 * case then goes through JudgeDemands once, and its verdicts are compared as a count, as German
 * shortfall lines and through AllMet. A last test pins the JSON form of the verdicts.
 */
#include "session/thresholds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/plan/access_options.h"
#include "session/timed_session.h"

namespace durchsatz {
namespace {

RunRecord RunOf(double writeMib, double readMib) {
  RunRecord run;
  run.Write.Rate = writeMib;
  run.Read.Rate = readMib;
  return run;
}

// One second of `requests` requests of 4 KiB, each taking `latencyMicros`.
TimedPhaseResult PhaseOf(std::int64_t requests, std::uint64_t latencyMicros, bool reads) {
  TimedPhaseResult result;
  result.Elapsed = Duration::FromSeconds(1);
  (reads ? result.Reads : result.Writes) = requests;
  result.Bytes = requests * 4096;
  // All 100 samples are equal, so p99 is latencyMicros whatever the number of requests. The factor
  // 1000 turns microseconds into nanoseconds.
  for (int i = 0; i < 100; ++i) result.Latency.Record(latencyMicros * 1000);
  return result;
}

// In these tests readPercent is 0 for a write phase and 100 for a read phase, matching the counter
// PhaseOf filled.
TimedPhaseRecord TimedOf(int readPercent, const TimedPhaseResult& result) {
  return {"RND4K Q1T1", {Access::Random, 4096, 1, 1, readPercent}, result};
}

// Keeps the order of the verdicts, so the expected lines must stand in that order too.
std::vector<std::string> Shortfalls(const std::vector<Verdict>& verdicts) {
  std::vector<std::string> lines;
  for (const Verdict& verdict : verdicts) {
    if (!verdict.Met()) lines.push_back(ShortfallLine(verdict));
  }
  return lines;
}

TestPlan TimedPlan() {
  TestPlan plan;
  plan.RandomAccess = true;
  plan.BlockBytes = 4096;
  plan.BlockGiven = true;
  return plan;
}

TestPlan ProfilePlan() {
  TestPlan plan;
  plan.Profile = true;
  plan.Preset = "alltag";  // SEQ1M Q1T1, RND4K Q1T1
  plan.Runs = 3;
  return plan;
}

// Each threshold meets the figure the reports show: the runs' median, the phase, the profile
// table's cell; a rate only where the row has no threshold of its own.
TEST(Thresholds, HoldEachFigureAgainstItsThreshold) {
  struct Case {
    const char* what;
    TestPlan plan;
    std::vector<RunRecord> runs;
    std::vector<TimedPhaseRecord> timed;
    std::vector<ProfileRow> profile;
    // Counts met thresholds as well, which the shortfall lines alone would not show.
    std::size_t verdicts;
    std::vector<std::string> shortfalls;
  };
  TestPlan wholeFile;
  // The runs write at 100, 300 and 200, whose median is 200; reading gives 400, 600 and 450, so
  // 450 misses the 500.
  wholeFile.Demands.MinWriteMib = 200;  // the median, met at exactly the threshold
  wholeFile.Demands.MinReadMib = 500;
  TestPlan timed = TimedPlan();
  timed.Demands.MinIops = {{"RND4K Q1T1", 8000}};
  // Set out of reach on purpose: were it applied, a third verdict and another shortfall would
  // appear.
  timed.Demands.MinReadMib = 1e9;  // the row has its own threshold, so this does not apply
  TestPlan latency = TimedPlan();
  latency.Demands.MaxLatencyMicros = {{"RND4K Q1T1", 500}};
  TestPlan rates = TimedPlan();
  rates.Demands.MinWriteMib = 10;
  TestPlan profile = ProfilePlan();
  profile.Demands.MinReadMib = 100;  // only SEQ1M Q1T1, RND4K Q1T1 has its own
  profile.Demands.MaxLatencyMicros = {{"RND4K Q1T1", 500}};
  std::vector<ProfileRow> rows = PresetRows("alltag");
  // The median is 20000 requests: 20000 * 4096 bytes in one second are 78.125 MiB, shown as 78,1.
  // The first and second passes would give 117,2 and 39,1.
  for (const std::int64_t requests : {30000, 10000, 20000}) {  // the median: 78,1 MByte/s
    rows[0].Reads.push_back(PhaseOf(requests, 100, true));
    rows[0].Writes.push_back(PhaseOf(requests, 100, false));
  }
  for (const std::uint64_t micros : {400, 900, 700}) {  // the median: 700 µs
    rows[1].Reads.push_back(PhaseOf(1000, micros, true));
    // Halved, the writes have a median of 350 µs and stay under the 500, so only reading falls
    // short.
    rows[1].Writes.push_back(PhaseOf(1000, micros / 2, false));
  }
  // Rows without a single pass: their thresholds must still yield verdicts, and unmet ones.
  std::vector<ProfileRow> unmeasured = PresetRows("alltag");
  const Case cases[] = {
      {"whole file",
       wholeFile,
       {RunOf(100, 400), RunOf(300, 600), RunOf(200, 450)},
       {},
       {},
       2,
       {"Lesen: 450,0 MByte/s, verlangt mindestens 500."}},
      {"iops",
       timed,
       {},
       {TimedOf(0, PhaseOf(1000, 100, false)), TimedOf(100, PhaseOf(9000, 100, true))},
       {},
       2,
       {"RND4K Q1T1 Schreiben: 1.000 IOPS, verlangt mindestens 8.000."}},
      {"latency",
       latency,
       {},
       {TimedOf(0, PhaseOf(1000, 2000, false)), TimedOf(100, PhaseOf(1000, 100, true))},
       {},
       2,
       {"RND4K Q1T1 Schreiben: p99 2.000 µs, verlangt höchstens 500."}},
      {"phase not measured",
       rates,
       {},
       {},
       {},
       1,
       {"RND4K Q1T1 Schreiben: nicht gemessen, verlangt mindestens 10 MByte/s."}},
      {"profile",
       profile,
       {},
       {},
       rows,
       3,
       {"SEQ1M Q1T1 Lesen: 78,1 MByte/s, verlangt mindestens 100.",
        "RND4K Q1T1 Lesen: p99 700 µs, verlangt höchstens 500."}},
      {"profile stopped before it measured",
       profile,
       {},
       {},
       unmeasured,
       3,
       {"SEQ1M Q1T1 Lesen: nicht gemessen, verlangt mindestens 100 MByte/s.",
        "RND4K Q1T1 Lesen: nicht gemessen, verlangt höchstens 500 µs.",
        "RND4K Q1T1 Schreiben: nicht gemessen, verlangt höchstens 500 µs."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Verdict> verdicts = JudgeDemands(c.plan, {c.runs, c.timed, c.profile});
    EXPECT_EQ(verdicts.size(), c.verdicts);
    EXPECT_EQ(Shortfalls(verdicts), c.shortfalls);
    // AllMet has to agree with the list: true exactly when no shortfall line is expected.
    EXPECT_EQ(AllMet(verdicts), c.shortfalls.empty());
  }
}

TEST(Thresholds, JsonCarriesEachThresholdWithItsFigureAndVerdict) {
  TestPlan plan = TimedPlan();
  plan.Demands.MinIops = {{"RND4K Q1T1", 5000}};
  const std::vector<TimedPhaseRecord> timed = {TimedOf(0, PhaseOf(1000, 100, false)),
                                               TimedOf(100, PhaseOf(9000, 100, true))};
  const auto json = VerdictsJson(JudgeDemands(plan, {{}, timed, {}}));
  // The lines below index both entries, so a wrong count must end the test here.
  ASSERT_EQ(json.size(), 2u);
  // Comparing the dumped text fixes the order of the keys and the form of the numbers, not just
  // their values.
  EXPECT_EQ(json[0].dump(),
            R"({"option":"--min-iops","row":"RND4K Q1T1","kind":"write","figure_name":"iops",)"
            R"("required":5000.0,"figure":1000.0,"met":false})");
  EXPECT_EQ(json[1]["kind"], "read");
  EXPECT_EQ(json[1]["figure"], 9000.0);
  EXPECT_EQ(json[1]["met"], true);
}

}  // namespace
}  // namespace durchsatz
