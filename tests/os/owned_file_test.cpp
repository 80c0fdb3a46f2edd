#include "os/owned_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <utility>

namespace durchsatz::os {
namespace {

long OpenDescriptors() {
  const std::filesystem::directory_iterator open("/proc/self/fd");
  return std::distance(begin(open), end(open));
}

OwnedFile OpenNull() { return OwnedFile(open("/dev/null", O_RDONLY | O_CLOEXEC)); }

TEST(OwnedFile, DestructorClosesTheFile) {
  const long before = OpenDescriptors();
  {
    const OwnedFile file = OpenNull();
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(OwnedFile, MovesHandTheFileOverAndCloseItOnce) {
  const long before = OpenDescriptors();
  {
    OwnedFile first = OpenNull();
    const FileHandle handle = first.Get();
    OwnedFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Get(), handle);
    OwnedFile third = OpenNull();
    EXPECT_EQ(OpenDescriptors(), before + 2);
    third = std::move(second);  // the file third held before is closed here
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(third.Get(), handle);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(OwnedFile, CloseReportsSuccessAndOwnsNothingAfter) {
  const long before = OpenDescriptors();
  OwnedFile file = OpenNull();
  const IoStatus status = file.Close();
  EXPECT_EQ(status.Code, 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(file.Close().Code, 0);  // nothing owned, nothing to close
}

TEST(OwnedFile, CloseReportsAFailedClose) {
  OwnedFile file = OpenNull();
  // Closed behind the owner's back, so that its own close fails with EBADF; nothing is opened
  // in between that could take the number.
  ASSERT_EQ(close(file.Get()), 0);
  const IoStatus status = file.Close();
  EXPECT_EQ(status.SystemError, EBADF);
  EXPECT_EQ(status.Code, 6);
  EXPECT_FALSE(file.IsOpen());
}

TEST(OwnedFile, AnInvalidHandleOwnsNothing) {
  OwnedFile none(-1);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(OwnedFile().IsOpen());
  EXPECT_EQ(none.Close().Code, 0);
}

}  // namespace
}  // namespace durchsatz::os
