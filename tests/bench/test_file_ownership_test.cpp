// The record takes over only what the check before the run saw, and opens and deletes only
// the file it made: whatever another program puts at the name meanwhile stays as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/failures.h"
#include "bench/test_file.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlock = 1048576;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::int32_t TakeCode() {
  const std::int32_t code = PendingIoCode();
  try {
    CheckIoError();
  } catch (const EInOutError&) {
  }
  return code;
}

class TestFileOwnership : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(PendingIoCode(), 0); }

  // Creates, writes one block and closes the record's file at `path_`.
  void MakeTestFile(TTestFile& file) {
    static const std::vector<char> block(kBlock);
    TestFileSetPath(file, path_);
    TestFileCreate(file, 1);
    TestFileWrite(file, block.data(), kBlock);
    TestFileClose(file);
    ASSERT_EQ(TakeCode(), 0);
  }

  testing::TempFolder folder_;
  const std::string path_ = folder_ / "test.dat";
  const std::string other_ = folder_ / "nutzer.txt";
};

TEST_F(TestFileOwnership, TheCreateTakesOverOnlyWhatTheCheckSaw) {
  using Kind = os::Takeover::Kind;
  struct Case {
    const char* why;
    std::function<bool()> meanwhile;  // what another program did since the check; false: cannot
    os::Takeover seen;
    std::int32_t code;
    std::string left;  // at the path after the create and a close
  };
  const std::string path = path_;
  const std::string other = other_;
  const Case cases[] = {
      {"a file that came after the check saw none",
       [&] { return Write(path, "nebenan"), true; },
       {Kind::NothingThere, 0},
       io::kChangedSinceCheck,
       "nebenan"},
      {"a file that grew since the check saw it empty",
       [&] { return Write(path, "mehr"), true; },
       {Kind::FileOfSize, 0},
       io::kChangedSinceCheck,
       "mehr"},
      {"the file of the size seen is the test's to take",
       [&] { return Write(path, "12345"), true; },
       {Kind::FileOfSize, 5},
       0,
       ""},
      {"a second name would keep the data",
       [&] {
         Write(other, "x");
         fs::create_hard_link(other, path);
         return true;
       },
       {Kind::AnyFile, 0},
       io::kHasOtherNames,
       "x"},
      {"a link leads wherever someone pointed it",
       [&] {
         Write(other, "y");
         std::error_code error;
         fs::create_symlink(other, path, error);
         return !error;
       },
       {Kind::AnyFile, 0},
       io::kIsLink,
       "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(path_);
    fs::remove(other_);
    if (!c.meanwhile()) continue;  // Wine may give no right to make a symbolic link
    TTestFile file;
    file.Existing = c.seen;
    TestFileSetPath(file, path_);
    TestFileCreate(file, 1);
    EXPECT_EQ(TakeCode(), c.code);
    if (file.State == TestFileState::InOut) TestFileClose(file);
    EXPECT_EQ(Contents(path_), c.left);
  }
}

// The user's file moved onto the name after the write phase, as `mv` does it.
TEST_F(TestFileOwnership, OpenAndDeleteLeaveAFileThatTookTheName) {
  TTestFile file;
  MakeTestFile(file);
  Write(other_, "Nutzerdaten");
  fs::rename(other_, path_);
  TestFileSetPath(file, path_);
  TestFileOpen(file, 1);
  EXPECT_EQ(TakeCode(), io::kNotOurFile);
  EXPECT_EQ(file.State, TestFileState::Closed);
  TestFileDelete(file);
  EXPECT_EQ(TakeCode(), io::kNotOurFile);
  EXPECT_EQ(Contents(path_), "Nutzerdaten");

  TTestFile fresh;  // a record that made nothing deletes by name, as ever
  TestFileSetPath(fresh, path_);
  TestFileDelete(fresh);
  EXPECT_EQ(TakeCode(), 0);
  EXPECT_FALSE(fs::exists(path_));
}

// A further file of the test goes where the first went, not to whatever the path names now.
TEST_F(TestFileOwnership, FurtherNamesGoIntoTheFolderHeldFromTheFirstOpen) {
  const fs::path held = folder_ / "stick";
  const fs::path moved = folder_ / "woanders";
  fs::create_directory(held);
  TTestFile file;
  TestFileSetPath(file, (held / "test.dat").string());
  TestFileCreate(file, 1);
  TestFileClose(file);
  ASSERT_EQ(TakeCode(), 0);
  std::error_code refused;
  fs::rename(held, moved, refused);  // Windows lets no one rename a folder that is held
  TestFileSetPath(file, (held / "test.dat.2").string());
  TestFileCreate(file, 1);
  TestFileClose(file);
  EXPECT_EQ(TakeCode(), 0);
  if (refused) {
    EXPECT_TRUE(fs::exists(held / "test.dat.2"));
  } else {
    EXPECT_TRUE(fs::exists(moved / "test.dat.2"));
    EXPECT_FALSE(fs::exists(held));
  }
}

}  // namespace
}  // namespace durchsatz
