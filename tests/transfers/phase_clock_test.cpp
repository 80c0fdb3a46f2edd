#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/duration.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_folder.h"
#include "transfers/transfer_run.h"

namespace durchsatz {
namespace {

// Steady stamps from a month of uptime on, one second further at every reading.
PhaseSpan::Clock SecondPerReading(int& readings) {
  return [&readings] {
    const std::int64_t aMonth = 2'592'000'000'000'000;
    return Duration::FromNanoseconds(aMonth + std::int64_t{1'000'000'000} * readings++);
  };
}

// On a clock of Durations, each phase reads it at its start, at each completed block and at its
// end, and measures exactly what lies between, however late the stamps.
TEST(PhaseClock, TheQueuedRunMeasuresEachPhaseOnTheClockItIsGiven) {
  const testing::TempFolder folder;
  testing::RecordingDisplay display(folder / "t.dat", "");
  TransferPlan plan;
  plan.Path = folder / "t.dat";
  plan.Blocks = 4;
  plan.QueueDepth = 2;
  std::vector<double> sinceStart;
  plan.Hooks.Completed = [&sinceStart](Phase, std::int64_t, double seconds) {
    sinceStart.push_back(seconds);
  };
  std::vector<PhaseResult> measured;
  plan.Measured = [&measured](const PhaseResult& result) { measured.push_back(result); };
  int readings = 0;
  ASSERT_TRUE(RunTransfers(display, plan, SecondPerReading(readings)));

  EXPECT_EQ(readings, 12);  // start, four blocks, end: for each phase
  EXPECT_EQ(sinceStart, (std::vector<double>{1, 2, 3, 4, 1, 2, 3, 4}));
  ASSERT_EQ(measured.size(), 2u);
  for (const PhaseResult& result : measured) {
    SCOPED_TRACE(result.Ended == Phase::Write ? "write" : "read");
    EXPECT_EQ(Duration::FromDays(result.ElapsedDays), Duration::FromSeconds(5));
    EXPECT_NEAR(result.Rate, 0.8, 1e-9);
  }
  EXPECT_FALSE(std::filesystem::exists(plan.Path));
}

}  // namespace
}  // namespace durchsatz
