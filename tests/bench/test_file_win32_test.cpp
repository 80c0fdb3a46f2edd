/*
 * Checks the TestFile functions on Windows, where names are UTF-8 in the record, devices have
 * reserved names in every folder, and open files cannot be deleted unless shared for it. The calls
 * follow one course: set a path, create or open, read or write, close, delete. A failure leaves a
 * pending code that CheckIoError throws and clears; the code is a state outside the record, so a
 * test has to take it before TearDown looks.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/failures.h"
#include "bench/test_file.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlock = 1048576;

class TestFile : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(PendingIoCode(), 0); }

  // CheckIoError clears the code by throwing, which the handler uses to compare the two numbers.
  // The result is 0 if nothing was pending.
  std::int32_t TakeCode() {
    const std::int32_t code = PendingIoCode();
    try {
      CheckIoError();
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, code);
    }
    return code;
  }

  testing::TempFolder folder_;
  std::vector<char> block_ = std::vector<char>(kBlock);
};

// The name is UTF-8 as typed; the file must come out with these letters, not their bytes.
// The name is joined by hand: the library's paths would read narrow text in another code page.
TEST_F(TestFile, CreateTruncatesWritesAndDeletesUnderItsUtf8Name) {
  // path and onDisk name the same file: the record gets the UTF-8 bytes, while the checks go
  // through the wide name that the u8 literal is converted to.
  const std::string path = folder_ / "" + "Prüfung äöß.dat";
  const fs::path onDisk = folder_.Path() / fs::path(u8"Prüfung äöß.dat");
  std::ofstream(onDisk) << "alter Inhalt";
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileCreate(file, 1);
  EXPECT_EQ(file.State, TestFileState::InOut);
  EXPECT_EQ(fs::file_size(onDisk), 0u);
  TestFileWrite(file, block_.data(), kBlock);
  TestFileWrite(file, block_.data(), kBlock);
  TestFileClose(file);
  EXPECT_EQ(fs::file_size(onDisk), 2u * kBlock);

  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  TestFileRead(file, block_.data(), kBlock);
  TestFileRead(file, block_.data(), kBlock);
  TestFileClose(file);
  EXPECT_EQ(fs::file_size(onDisk), 2u * kBlock);
  TestFileDelete(file);
  EXPECT_EQ(PendingIoCode(), 0);
  EXPECT_FALSE(fs::exists(onDisk));
}

TEST_F(TestFile, RefusesWhatIsNoPlainFileBeforeOpeningIt) {
  struct Case {
    const char* why;
    std::string path;
    std::int32_t code;
  };
  const Case cases[] = {
      {"the folder does not exist", folder_ / "fehlt\\test.dat", 3},
      {"a folder is no test file", folder_.Path().string(), 5},
      {"an empty name names no file", "", 3},
      {"the console", "CON", 5},
      {"the null device", "NUL", 5},
      {"a device name is one in every folder", folder_ / "nul.txt", 5},
      // Wine opens this for root, as Windows does for an administrator: only the name tells.
      {"the whole first disk", "\\\\.\\PhysicalDrive0", 5},
      {"a device by its kernel name", "\\\\?\\GLOBALROOT\\Device\\Null", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (auto operation : {&TestFileCreate, &TestFileOpen}) {
      TTestFile file;
      TestFileSetPath(file, c.path);
      operation(file, 1);
      EXPECT_EQ(file.State, TestFileState::Closed);
      EXPECT_EQ(TakeCode(), c.code);
    }
  }
  // A refusal must come without a file, nul.txt included, although both calls were tried on it.
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

TEST_F(TestFile, LongPathsGoToTheSystemWhole) {
  // MAX_PATH is 260 and counts the terminating zero, so 259 characters are the longest name under
  // it and 300 lie clearly above.
  for (const std::size_t length : {std::size_t{259}, std::size_t{300}}) {
    SCOPED_TRACE(length);
    std::string path = folder_ / "";
    // Fills up to the exact length; the folder's own path has to be shorter than that, since the
    // subtraction is unsigned.
    path += std::string(length - path.size(), 'd');
    TTestFile file;
    TestFileSetPath(file, path);
    TestFileCreate(file, 1);
    EXPECT_EQ(file.Name, path);
    if (length < MAX_PATH) {
      EXPECT_EQ(file.State, TestFileState::InOut);
      TestFileClose(file);
      EXPECT_TRUE(fs::exists(path));
      // Taken away again so that the check for an empty folder below can show a file at a cut
      // name.
      fs::remove(path);
    } else if (file.State == TestFileState::InOut) {
      TestFileClose(file);  // a system that takes long paths made the file at its whole name
      EXPECT_TRUE(fs::exists(path));
      fs::remove(path);
    } else {
      EXPECT_EQ(TakeCode(), ERROR_FILENAME_EXCED_RANGE);
    }
    EXPECT_TRUE(fs::is_empty(folder_.Path()));  // and nothing at a cut name
  }
}

TEST_F(TestFile, OpenAndDeleteTellMissingFileFromMissingFolder) {
  struct Case {
    std::string path;
    std::int32_t code;
  };
  // Code 2 stands for a missing file in a folder that exists, 3 for a missing folder, the same
  // from open and delete.
  const Case cases[] = {{folder_ / "fehlt.dat", 2}, {folder_ / "fehlt\\test.dat", 3}};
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

// The system's words come with its failures, without the period and line end of its message;
// a refusal of our own has none.
TEST_F(TestFile, FailureCarriesTheSystemsReason) {
  struct Case {
    std::string path;
    std::int32_t code;
    bool hasReason;
  };
  const Case cases[] = {{folder_ / "fehlt\\test.dat", 3, true}, {"NUL", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TTestFile file;
    TestFileSetPath(file, c.path);
    TestFileCreate(file, 1);
    try {
      CheckIoError();
      ADD_FAILURE() << "nothing was pending";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
      EXPECT_EQ(!failure.Reason.empty(), c.hasReason) << failure.Reason;
      // back() must not be called on an empty string, so the refusal without a reason ends here.
      if (failure.Reason.empty()) continue;
      const char last = failure.Reason.back();
      EXPECT_TRUE(last != '.' && last != '\n' && last != '\r') << failure.Reason;
    }
  }
}

// Others may read and write the open file, but not delete it.
TEST_F(TestFile, OpenFileIsSharedForReadingAndWritingOnly) {
  const std::string path = folder_ / "test.dat";
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileCreate(file, 1);
  // A second handle for reading and writing opens only if the record's handle shares both.
  const HANDLE other =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  // Closed before the delete is tried, so that the record's handle alone can cause the sharing
  // violation.
  CloseHandle(other);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  TestFileClose(file);
  TestFileDelete(file);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TestFile, ShortReadIsReadingPastTheEnd) {
  const std::string path = folder_ / "kurz.dat";
  std::ofstream(path, std::ios::binary) << std::string(kBlock / 2, '\0');
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  // The file holds 524288 bytes and the read asks for 1048576; the record stays open after that
  // and is closed below.
  TestFileRead(file, block_.data(), kBlock);
  EXPECT_EQ(TakeCode(), 100);
  TestFileClose(file);
}

TEST_F(TestFile, FailedCloseStillLeavesTheRecordClosed) {
  TTestFile file;
  TestFileSetPath(file, folder_ / "test.dat");
  TestFileCreate(file, 1);
  CloseHandle(file.Handle);  // behind the record's back, so that its own close fails
  TestFileClose(file);
  // The handle is useless after a failed close, so the record may not go on as open.
  EXPECT_EQ(file.State, TestFileState::Closed);
  EXPECT_EQ(TakeCode(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace durchsatz
