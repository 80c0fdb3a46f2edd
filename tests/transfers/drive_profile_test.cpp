#include "transfers/drive_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

const std::vector<TimedPhaseShape> kShapes = {
    {Access::Sequential, 1048576, 8, 1, 100},
    {Access::Sequential, 1048576, 1, 1, 100},
    {Access::Random, 4096, 32, 1, 100},
    {Access::Random, 4096, 1, 1, 100},
};

// Each row's read and write columns hold what its read and its write phases measured, pass by
// pass: once over the file, a read phase makes one read a block and no write, a write phase
// the reverse.
TEST(DriveProfile, EachColumnHoldsItsOwnPhases) {
  for (const int passes : {1, 2}) {
    SCOPED_TRACE(passes);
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
    std::vector<ProfileRow> rows = ProfileRowsOf(kShapes);
    EXPECT_TRUE(RunProfile(plan, rows, passes));
    const std::size_t perKind = rows.size() * passes;
    ASSERT_EQ(measured.size(), 2 * perKind);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ProfileRow& row = rows[i];
      SCOPED_TRACE(row.Name);
      const std::int64_t blocks = plan.FileBytes / row.Shape.BlockBytes;
      ASSERT_EQ(row.Reads.size(), static_cast<std::size_t>(passes));
      ASSERT_EQ(row.Writes.size(), static_cast<std::size_t>(passes));
      for (int pass = 0; pass < passes; ++pass) {
        const TimedPhaseResult& read = row.Reads[static_cast<std::size_t>(pass)];
        const TimedPhaseResult& write = row.Writes[static_cast<std::size_t>(pass)];
        EXPECT_EQ(read.Reads, blocks);
        EXPECT_EQ(read.Writes, 0);
        EXPECT_EQ(write.Writes, blocks);
        EXPECT_EQ(write.Reads, 0);
        const std::size_t phase = pass * rows.size() + i;
        EXPECT_EQ(read.Elapsed, measured[phase].Elapsed);
        EXPECT_EQ(write.Elapsed, measured[perKind + phase].Elapsed);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(plan.Path));
  }
}

// Every pass of the reads before any write, each pass row by row: where each phase belongs.
TEST(DriveProfile, PhasesInTheirOrder) {
  struct Case {
    int phase;
    ProfilePlace place;
  };
  const Case cases[] = {
      {0, {0, 0, true}},   {3, {3, 0, true}},   {4, {0, 1, true}},   {11, {3, 2, true}},
      {12, {0, 0, false}}, {17, {1, 1, false}}, {23, {3, 2, false}},
  };
  std::vector<ProfileRow> rows = ProfileRowsOf(kShapes);
  const std::vector<TimedPhaseShape> phases = ProfilePhases(rows, 3);
  ASSERT_EQ(phases.size(), 24u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const ProfilePlace place = ProfilePlaceOf(c.phase, 4, 3);
    EXPECT_EQ(place.Row, c.place.Row);
    EXPECT_EQ(place.Pass, c.place.Pass);
    EXPECT_EQ(place.Read, c.place.Read);
    const TimedPhaseShape& shape = phases[static_cast<std::size_t>(c.phase)];
    EXPECT_EQ(shape.ReadPercent, c.place.Read ? 100 : 0);
    EXPECT_EQ(PhaseName(shape), rows[static_cast<std::size_t>(c.place.Row)].Name);
  }
}

}  // namespace
}  // namespace durchsatz
