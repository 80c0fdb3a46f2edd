#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "os/os.h"
#include "os/owned_file.h"
#include "tests/support/temp_folder.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

constexpr int kDepth = 4;

os::OwnedFile CreatedFile(const std::string& path) {
  return os::OwnedFile(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The completion-port engine opens each file once more for its requests; where that cannot
// be, it says why as every engine does, in its result, and throws nothing.
TEST(CompletionPortQueue, AFileItCannotOpenAgainIsItsFailure) {
  testing::TempFolder folder;
  const os::OwnedFile file = CreatedFile(folder / "test.dat");
  ASSERT_TRUE(file.IsOpen());
  // Closed already, a handle that names no file any more; first, so that no handle the
  // engine opens can have taken its number.
  os::OwnedFile closed = CreatedFile(folder / "closed.dat");
  const os::FileHandle gone = closed.Get();
  ASSERT_EQ(closed.Close().Code, 0);
  const os::FileHandle files[] = {gone, file.Get()};
  const QueueChoice choice = MakeRequestQueue(files, {kDepth, false, Transfer::Write, 0});
  EXPECT_EQ(choice.Queue, nullptr);
  EXPECT_EQ(choice.Failure.Code, ERROR_INVALID_HANDLE);
}

// A phase that writes one file gives it its whole length first, before its clock starts.
TEST(CompletionPortQueue, AWrittenFileGetsItsLengthFirst) {
  testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  const os::OwnedFile file = CreatedFile(path);
  ASSERT_TRUE(file.IsOpen());
  const os::FileHandle files[] = {file.Get()};
  {
    const QueueChoice choice = MakeRequestQueue(files, {kDepth, false, Transfer::Write, 65536});
    ASSERT_EQ(choice.Failure.Code, 0);
    ASSERT_NE(choice.Queue, nullptr);
    EXPECT_STREQ(choice.Queue->Engine(), "iocp");
    EXPECT_EQ(std::filesystem::file_size(path), 65536u);
    std::vector<std::byte> data(4096, std::byte{0x5a});
    ASSERT_EQ(choice.Queue->Submit(0, Transfer::Write, {0, 8192}, data).Code, 0);
    const Completion done = choice.Queue->WaitOne();
    EXPECT_EQ(done.Status.Code, 0);
    EXPECT_EQ(done.Bytes, data.size());
  }
}

}  // namespace
}  // namespace durchsatz
