/*
 * Exercises the test file's record on real files, from setting a path through create or open,
 * read, write and close to delete. The operations do not throw: a failure leaves a code pending,
 * which outlives later successes until CheckIoError throws it and clears it. Each test therefore
 * has to take the codes it provokes, and the fixture checks after each test that none is left. The
 * tables pair a situation with the code it must give, and the record's state and the disk show
 * what the call really did.
 */
#include "bench/test_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "bench/failures.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlock = 1048576;

class TestFile : public ::testing::Test {
 protected:
  void TearDown() override {
    // No test may leave a code behind for the next one.
    EXPECT_EQ(PendingIoCode(), 0);
  }

  // Returns the pending code and clears it, 0 when nothing is pending. The code is read first
  // because CheckIoError takes it away; the exception it throws must carry the same number.
  std::int32_t TakeCode() {
    const std::int32_t code = PendingIoCode();
    try {
      CheckIoError();
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, code);
    }
    return code;
  }

  void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  testing::TempFolder folder_;
  std::vector<char> block_ = std::vector<char>(kBlock);
};

TEST_F(TestFile, CreateTruncatesWritesAndDeletes) {
  const std::string path = folder_ / "test.dat";
  WriteText(path, "alter Inhalt");
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileCreate(file, 1);
  EXPECT_EQ(file.State, TestFileState::InOut);
  // Measured before the first write, so that it is the create itself that is seen to drop the old
  // contents.
  EXPECT_EQ(fs::file_size(path), 0u);
  TestFileWrite(file, block_.data(), kBlock);
  TestFileWrite(file, block_.data(), kBlock);
  TestFileClose(file);
  EXPECT_EQ(file.State, TestFileState::Closed);
  EXPECT_EQ(fs::file_size(path), 2u * kBlock);

  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  TestFileRead(file, block_.data(), kBlock);
  TestFileRead(file, block_.data(), kBlock);
  TestFileClose(file);
  EXPECT_EQ(fs::file_size(path), 2u * kBlock);  // opening keeps the contents
  TestFileDelete(file);
  // One check covers all the calls above, since a later success does not clear an earlier
  // failure's code.
  EXPECT_EQ(PendingIoCode(), 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TestFile, CreateRefusesWhatIsNoPlainFile) {
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string deviceLink = folder_ / "null";
  fs::create_symlink("/dev/null", deviceLink);
  const std::string fileAsFolder = folder_ / "datei";
  WriteText(fileAsFolder, "x");
  // The process number keeps the name from meeting one that another running test process uses.
  const std::string noDevice = "/dev/durchsatz-" + std::to_string(getpid());
  struct Case {
    const char* why;
    std::string path;
    std::int32_t code;
  };
  const Case cases[] = {
      {"the folder does not exist", folder_ / "fehlt/test.dat", 3},
      {"a folder on the way is a file", fileAsFolder + "/test.dat", 3},
      {"a folder is no test file", folder_.Path().string(), 5},
      {"a FIFO would block the run", fifo, 5},
      {"a device would be overwritten", "/dev/null", 5},
      {"a link to a device is a device", deviceLink, 5},
      {"a name in /dev that is no device would be a file in memory", noDevice, 5},
      {"an empty name names no file", "", 3},
      {"no file name is that long", folder_ / std::string(300, 'n'), 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both ways of opening must refuse the path with the same code, each on a new record. The code
    // is taken inside the loop, or it would be mistaken for the next call's.
    for (auto operation : {&TestFileCreate, &TestFileOpen}) {
      TTestFile file;
      TestFileSetPath(file, c.path);
      operation(file, 1);
      EXPECT_EQ(file.State, TestFileState::Closed);
      EXPECT_EQ(TakeCode(), c.code);
    }
  }
  // The null device must still be a character device: neither replaced by a plain file nor
  // removed. The made-up name in /dev must not have come into being either.
  struct stat status;
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_FALSE(fs::exists(noDevice));
}

TEST_F(TestFile, UsesLongPathsWhole) {
  // 300 characters in short folders: a Windows name buffer would cut it at 259. The folders
  // end well before that, so the cut lands in the file's name and names nothing that exists.
  std::string path = folder_.Path().string();
  ASSERT_LT(path.size(), 240u) << "the temporary folder's path is too long for this test";
  while (path.size() < 240) path += "/ordner";
  fs::create_directories(path);
  path += "/" + std::string(300 - path.size() - 1, 'd');
  ASSERT_EQ(path.size(), 300u);
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileCreate(file, 1);
  TestFileClose(file);
  EXPECT_EQ(file.Name, path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.substr(0, 259)));
}

TEST_F(TestFile, OpenAndDeleteTellMissingFileFromMissingFolder) {
  struct Case {
    std::string path;
    std::int32_t code;
  };
  // Code 2 means that the folder is there but the file is not, code 3 that the folder itself is
  // missing. Neither path is ever created, so the delete meets the same situation as the open.
  const Case cases[] = {{folder_ / "fehlt.dat", 2}, {folder_ / "fehlt/test.dat", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TTestFile file;
    TestFileSetPath(file, c.path);
    TestFileOpen(file, 1);
    EXPECT_EQ(TakeCode(), c.code);
    TestFileDelete(file);
    EXPECT_EQ(TakeCode(), c.code);
  }
}

TEST_F(TestFile, OperationsOutOfTurnMakeNoSystemCall) {
  struct Case {
    const char* what;
    std::function<void(TTestFile&)> operation;
    bool named;
    std::int32_t code;
  };
  // A record without a name answers 102, a named one that is not open 103. The named cases use a
  // path nothing has created, so a file appearing there would show that an operation went to the
  // disk after all.
  const Case cases[] = {
      {"create unnamed", [](TTestFile& f) { TestFileCreate(f, 1); }, false, 102},
      {"open unnamed", [](TTestFile& f) { TestFileOpen(f, 1); }, false, 102},
      {"delete unnamed", [](TTestFile& f) { TestFileDelete(f); }, false, 102},
      {"write closed", [&](TTestFile& f) { TestFileWrite(f, block_.data(), 1); }, true, 103},
      {"read closed", [&](TTestFile& f) { TestFileRead(f, block_.data(), 1); }, true, 103},
      {"close closed", [](TTestFile& f) { TestFileClose(f); }, true, 103},
      {"sync closed", [](TTestFile& f) { TestFileSync(f); }, true, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestFile file;
    if (c.named) TestFileSetPath(file, folder_ / "nie.dat");
    c.operation(file);
    EXPECT_EQ(TakeCode(), c.code);
    EXPECT_FALSE(fs::exists(folder_ / "nie.dat"));
  }
}

TEST_F(TestFile, ShortReadIsReadingPastTheEnd) {
  const std::string path = folder_ / "kurz.dat";
  // The file holds 524288 bytes and the read asks for 1048576. The short read leaves the file
  // open, so the close that follows is in turn and adds no code of its own.
  WriteText(path, std::string(kBlock / 2, '\0'));
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  TestFileRead(file, block_.data(), kBlock);
  EXPECT_EQ(TakeCode(), 100);
  TestFileClose(file);
}

TEST_F(TestFile, FailedCloseStillLeavesTheRecordClosed) {
  TTestFile file;
  TestFileSetPath(file, folder_ / "test.dat");
  TestFileCreate(file, 1);
  // Nothing may open a descriptor between this close and the next: it could be given the freed
  // number, and the record would then close that one successfully.
  close(file.Handle);  // behind the record's back, so that its own close fails
  TestFileClose(file);
  EXPECT_EQ(file.State, TestFileState::Closed);
  EXPECT_EQ(TakeCode(), 6);
}

TEST_F(TestFile, PendingCodeSurvivesSuccessAndYieldsToTheNextFailure) {
  TTestFile file;
  TestFileSetPath(file, folder_ / "fehlt/test.dat");
  TestFileOpen(file, 1);
  TestFileSetPath(file, folder_ / "test.dat");
  TestFileCreate(file, 1);
  TestFileClose(file);
  // The open left 3, and the successful create and close kept it. The second close finds the
  // record already closed, and its 103 replaces the 3.
  EXPECT_EQ(PendingIoCode(), 3);
  TestFileClose(file);
  EXPECT_EQ(PendingIoCode(), 103);
  EXPECT_THROW(CheckIoError(), EInOutError);
  EXPECT_NO_THROW(CheckIoError());  // taken once, then nothing is pending
}

// The system's words belong to the call that failed, whatever the thread does after it: a
// later success keeps them, a later failure brings its own, and a refusal of our own none.
TEST_F(TestFile, FailureCarriesTheReasonOfTheCallThatFailed) {
  setenv("LC_ALL", "C", 1);  // the system's words in English, whatever the machine's locale
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* why;
    std::function<void(TTestFile&)> calls;
    std::int32_t code;
    const char* reason;
  };
  const Case cases[] = {
      {"the system refused",
       [&](TTestFile& file) {
         TestFileSetPath(file, folder_ / "fehlt/test.dat");
         TestFileOpen(file, 1);
       },
       3, "No such file or directory"},
      {"a success after the failure",
       [&](TTestFile& file) {
         TestFileSetPath(file, folder_ / "fehlt/test.dat");
         TestFileOpen(file, 1);
         TestFileSetPath(file, folder_ / "test.dat");
         TestFileCreate(file, 1);
         TestFileClose(file);
         TestFileDelete(file);
       },
       3, "No such file or directory"},
      {"a failure of our own after the system's",
       [&](TTestFile& file) {
         TestFileSetPath(file, folder_ / "fehlt/test.dat");
         TestFileOpen(file, 1);
         // The open failed, so the record is still closed and this close is refused without asking
         // the system. The code changes to 103, and the earlier reason must go with the old code.
         TestFileClose(file);
       },
       103, ""},
      {"a file that is no plain file, refused by us",
       [&](TTestFile& file) {
         TestFileSetPath(file, fifo);
         TestFileCreate(file, 1);
       },
       5, ""},
      {"another failure of the system after ours",
       [&](TTestFile& file) {
         TestFileSetPath(file, fifo);
         TestFileCreate(file, 1);
         // This relies on test.dat being absent: the second case creates it but deletes it again.
         // If it were there, the delete would succeed and the refusal's code 5 would stay pending.
         TestFileSetPath(file, folder_ / "test.dat");
         TestFileDelete(file);
       },
       2, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TTestFile file;
    c.calls(file);
    try {
      // Checked only once all the calls are done, so the exception has to carry the reason stored
      // at the failure, not whatever the system's last error is by now. It also clears the code
      // for the next case.
      CheckIoError();
      ADD_FAILURE() << "nothing was pending";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
      EXPECT_EQ(failure.Reason, c.reason);
    }
  }
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace durchsatz
