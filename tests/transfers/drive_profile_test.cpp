#include "transfers/drive_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

// Each row's read and write columns hold what its read and its write phase measured: once
// over the file, a read phase makes one read a block and no write, a write phase the reverse.
TEST(DriveProfile, EachColumnHoldsItsOwnPhase) {
  testing::TempFolder folder;
  TimedRunPlan plan;
  plan.Path = folder / "profile.dat";
  plan.FileBytes = 8 << 20;
  plan.OncePerBlock = true;
  std::vector<TimedPhaseResult> measured;
  plan.Measured = [&](int phase, const TimedPhaseResult& result) {
    EXPECT_EQ(phase, static_cast<int>(measured.size()));
    measured.push_back(result);
  };
  std::vector<ProfileRow> rows = ProfileRows();
  RunProfile(plan, rows);
  ASSERT_EQ(measured.size(), 2 * rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProfileRow& row = rows[i];
    SCOPED_TRACE(row.Name);
    const std::int64_t blocks = plan.FileBytes / row.Shape.BlockBytes;
    ASSERT_TRUE(row.Read && row.Write);
    EXPECT_EQ(row.Read->Reads, blocks);
    EXPECT_EQ(row.Read->Writes, 0);
    EXPECT_EQ(row.Write->Writes, blocks);
    EXPECT_EQ(row.Write->Reads, 0);
    EXPECT_EQ(row.Read->Elapsed, measured[i].Elapsed);
    EXPECT_EQ(row.Write->Elapsed, measured[rows.size() + i].Elapsed);
  }
  EXPECT_FALSE(std::filesystem::exists(plan.Path));
}

}  // namespace
}  // namespace durchsatz
