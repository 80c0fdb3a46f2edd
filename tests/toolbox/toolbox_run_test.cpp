#include "toolbox/toolbox_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace durchsatz::toolbox {
namespace {

// The window's steady clock reaches the run in its own seconds: on a clock one second further
// at every reading, each phase of four blocks spans its start, two readings a block (the run's
// and the progress's) and its end.
TEST(ToolboxRun, MeasuresEachPhaseOnTheWindowsClock) {
  const testing::TempFolder folder;
  TestPlan options;
  options.Path = folder / "t.dat";
  options.Size = 4;
  options.SizeText = "4";
  double readings = 0;
  const StopToken stop;
  const RunOutcome outcome = RunToolboxTest(
      options, [](RunProgress) {}, stop, [&readings] { return 1e6 + readings++; });
  ASSERT_TRUE(outcome.Record.has_value());
  EXPECT_EQ(outcome.Record->Write.Elapsed, Duration::FromSeconds(9));
  EXPECT_EQ(outcome.Record->Read.Elapsed, Duration::FromSeconds(9));
  EXPECT_NEAR(outcome.Record->Write.Rate, 4.0 / 9, 1e-9);
  EXPECT_FALSE(std::filesystem::exists(options.Path));
}

}  // namespace
}  // namespace durchsatz::toolbox
