#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/store.h"
#include "os/history_file.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::history {
namespace {

namespace fs = std::filesystem;

std::string Keep(const History& history, int size) {
  return history.Keep(R"({"size_mib":)" + std::to_string(size) + "}", history.Folder(), false);
}

TEST(History, LivesInTheLocalApplicationData) {
  const std::string folder = os::HistoryFolder();
  EXPECT_TRUE(folder.ends_with("\\AppData\\Local\\Durchsatz")) << folder;
}

// The lock, the one write and the rename of the Windows calls: a torn line stays, a full
// file goes to the next number, a forgotten run leaves the others.
TEST(History, KeepsReadsRotatesAndForgetsRuns) {
  const testing::TempFolder folder;
  const History history(folder.Path().string(), 2);
  ASSERT_EQ(Keep(history, 1), "");
  std::ofstream(history.FilePath(), std::ios::app | std::ios::binary) << R"({"id":"a","ke)";
  for (int size = 2; size <= 4; ++size) ASSERT_EQ(Keep(history, size), "");
  EXPECT_TRUE(fs::exists(folder.Path() / "verlauf.1.jsonl"));
  HistoryContents contents = history.Read();
  ASSERT_EQ(contents.Runs.size(), 4u);
  EXPECT_EQ(contents.SkippedLines, 1);
  ASSERT_EQ(history.Forget(contents.Runs[0].Id), "");
  contents = history.Read();
  ASSERT_EQ(contents.Runs.size(), 3u);
  EXPECT_EQ(contents.Runs[0].Record["run"]["size_mib"], 2);
  EXPECT_EQ(contents.SkippedLines, 1);
  EXPECT_EQ(contents.Runs[0].Id.size(), 32u);
}

}  // namespace
}  // namespace durchsatz::history
