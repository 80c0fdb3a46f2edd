#include "history/store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz::history {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run's object, as small as a record needs it, or as large as `padding` makes it.
std::string RunJson(int size, std::size_t padding = 0) {
  return R"({"program":"durchsatz-cli","size_mib":)" + std::to_string(size) + R"(,"pad":")" +
         std::string(padding, 'x') + R"("})";
}

std::string Keep(const History& history, int size, std::size_t padding = 0) {
  return history.Keep(RunJson(size, padding), history.Folder(), false);
}

std::vector<int> SizesOf(const HistoryContents& contents) {
  std::vector<int> sizes;
  for (const KeptRun& run : contents.Runs) sizes.push_back(run.Record["run"]["size_mib"]);
  return sizes;
}

TEST(History, KeepsEachRunAsARecordWithItsOwnId) {
  const testing::TempFolder folder;
  const History history(folder / "durchsatz");
  for (int size : {10, 20, 30}) ASSERT_EQ(Keep(history, size), "");
  const HistoryContents contents = history.Read();
  EXPECT_EQ(SizesOf(contents), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(contents.SkippedLines, 0);
  std::set<std::string> ids;
  for (const KeptRun& run : contents.Runs) {
    EXPECT_EQ(run.Id.size(), 32u);
    EXPECT_EQ(run.Id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_FALSE(run.Kept.empty());
    EXPECT_FALSE(run.Record["host"].get<std::string>().empty());
    ids.insert(run.Id);
  }
  EXPECT_EQ(ids.size(), 3u);
  // Private to the user: paths, machine names and serial numbers.
  EXPECT_EQ(fs::status(history.FilePath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(history.Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A record cut off by a crash, and a line someone else wrote: both are skipped and counted,
// and stay as they were when the next run is kept and when another is forgotten.
TEST(History, SkipsTornAndForeignLinesAndKeepsThemByteForByte) {
  const testing::TempFolder folder;
  const History history(folder.Path().string());
  ASSERT_EQ(Keep(history, 10), "");
  const std::string torn = R"({"id":"0123","kept":"2027-01-02","run":{"size_mib":)";
  std::ofstream(history.FilePath(), std::ios::app) << "Müll, kein JSON\n" << torn;
  EXPECT_EQ(history.Read().SkippedLines, 2);
  ASSERT_EQ(Keep(history, 20), "");
  ASSERT_EQ(Keep(history, 30), "");
  HistoryContents contents = history.Read();
  EXPECT_EQ(SizesOf(contents), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(contents.SkippedLines, 2);
  ASSERT_EQ(history.Forget(contents.Runs[1].Id), "");
  const std::string after = Contents(history.FilePath());
  EXPECT_NE(after.find("\nMüll, kein JSON\n" + torn + "\n{"), std::string::npos) << after;
  contents = history.Read();
  EXPECT_EQ(SizesOf(contents), (std::vector<int>{10, 30}));
  EXPECT_EQ(contents.SkippedLines, 2);
}

TEST(History, ForgetsOnlyAnIdItHas) {
  const testing::TempFolder folder;
  const History history(folder.Path().string());
  ASSERT_EQ(Keep(history, 10), "");
  const std::string before = Contents(history.FilePath());
  EXPECT_EQ(history.Forget("ffffffffffffffffffffffffffffffff"),
            "Der Lauf ließ sich nicht aus dem Verlauf entfernen: Kein Lauf hat die Kennung "
            "ffffffffffffffffffffffffffffffff.");
  EXPECT_EQ(Contents(history.FilePath()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);  // and the lock
}

// A full file is renamed to the next free number; reading goes through all of them in order,
// and a run forgotten in an old file goes from there.
TEST(History, BeginsANewFileWhenOneIsFull) {
  const testing::TempFolder folder;
  const History history(folder.Path().string(), 2);
  for (int size = 1; size <= 5; ++size) ASSERT_EQ(Keep(history, size), "");
  EXPECT_TRUE(fs::exists(folder / "verlauf.1.jsonl"));
  EXPECT_TRUE(fs::exists(folder / "verlauf.2.jsonl"));
  EXPECT_FALSE(fs::exists(folder / "verlauf.3.jsonl"));
  HistoryContents contents = history.Read();
  EXPECT_EQ(SizesOf(contents), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(history.Forget(contents.Runs[0].Id), "");
  EXPECT_EQ(SizesOf(history.Read()), (std::vector<int>{2, 3, 4, 5}));
}

// Eight programs keeping their runs at once: records of a megabyte each, far more than one
// write of a pipe or a page, still land whole, one to a line.
TEST(History, RunsKeptAtOnceLandWhole) {
  const testing::TempFolder folder;
  const History history(folder.Path().string());
  std::vector<pid_t> children;
  for (int size = 1; size <= 8; ++size) {
    const pid_t child = fork();
    if (child == 0) _exit(Keep(history, size, 1 << 20).empty() ? 0 : 1);
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const HistoryContents contents = history.Read();
  EXPECT_EQ(contents.SkippedLines, 0);
  std::vector<int> sizes = SizesOf(contents);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(History, SaysInOneLineWhyARunCannotBeKept) {
  const testing::Tmpfs readOnly("1m", true);
  ASSERT_TRUE(readOnly.Mounted()) << readOnly.Error();
  const testing::Tmpfs full("64k");
  ASSERT_TRUE(full.Mounted()) << full.Error();
  struct Case {
    std::string folder;
    std::size_t padding;
    std::string begins;
  };
  const Case cases[] = {
      {readOnly / "durchsatz", 0,
       "Der Lauf ließ sich nicht im Verlauf festhalten: " + readOnly / "durchsatz" +
           " lässt sich nicht anlegen."},
      {full.Path().string(), 1 << 20,
       "Der Lauf ließ sich nicht im Verlauf festhalten: " + full / "verlauf.jsonl" + " ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const History history(c.folder);
    const std::string failure = Keep(history, 10, c.padding);
    EXPECT_TRUE(failure.starts_with(c.begins)) << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    EXPECT_TRUE(history.Read().Runs.empty());
  }
  // A write that ended short leaves nothing of itself behind.
  EXPECT_EQ(fs::file_size(full / "verlauf.jsonl"), 0u);
}

}  // namespace
}  // namespace durchsatz::history
