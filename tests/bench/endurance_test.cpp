#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/failures.h"
#include "bench/run.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

std::size_t ResidentBytes() {
  std::size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Each failing run stops in the middle of the write phase with the file open, the case in
// which a leak would show first.
void FailOnFullDisk(const testing::Tmpfs& disk) {
  testing::RecordingDisplay display(disk / "test.dat", "3");
  EXPECT_THROW(RunTest(display, testing::Clock({})), EInOutError);
  fs::remove(disk / "test.dat");
}

void Succeed(const testing::TempFolder& folder) {
  testing::RecordingDisplay display(folder / "test.dat", "1");
  RunTest(display, testing::Clock({}));
}

TEST(Endurance, ThousandsOfRunsLeaveDescriptorsAndMemoryAsTheyWere) {
  testing::Tmpfs disk("1536k");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  testing::TempFolder folder;
  for (int warmUp = 0; warmUp < 20; ++warmUp) {
    FailOnFullDisk(disk);
    Succeed(folder);
  }
  const std::size_t descriptors = testing::OpenDescriptors();
  const std::size_t resident = ResidentBytes();
  for (int run = 0; run < 1000; ++run) {
    FailOnFullDisk(disk);
    Succeed(folder);
  }
  EXPECT_EQ(testing::OpenDescriptors(), descriptors);
#ifndef __SANITIZE_ADDRESS__  // its quarantine holds freed memory back on purpose
  EXPECT_LT(ResidentBytes(), resident + 256 * 1024);
#else
  (void)resident;
#endif
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

}  // namespace
}  // namespace durchsatz
