#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "os/owned_file.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::os {
namespace {

// A file that is gone from its folder as soon as its one handle is closed, so that its name
// tells whether the owner closed it.
OwnedFile OpenGoneOnClose(const std::string& name) {
  return OwnedFile(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

bool Exists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(OwnedFile, DestructorClosesTheHandle) {
  const testing::TempFolder folder;
  const std::string name = folder / "a";
  {
    const OwnedFile file = OpenGoneOnClose(name);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(Exists(name));
  }
  EXPECT_FALSE(Exists(name));
}

TEST(OwnedFile, MovesHandTheHandleOverAndCloseItOnce) {
  const testing::TempFolder folder;
  const std::string first = folder / "a", second = folder / "b";
  OwnedFile kept = OpenGoneOnClose(first);
  OwnedFile moved(std::move(kept));
  EXPECT_FALSE(kept.IsOpen());
  OwnedFile other = OpenGoneOnClose(second);
  other = std::move(moved);  // the handle other held before is closed here
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(Exists(first));
  EXPECT_EQ(other.Close().Code, 0);
  EXPECT_FALSE(Exists(first));
}

TEST(OwnedFile, CloseReportsAFailedClose) {
  const testing::TempFolder folder;
  OwnedFile file = OpenGoneOnClose(folder / "a");
  // Closed behind the owner's back, so that its own close meets an invalid handle.
  ASSERT_TRUE(CloseHandle(file.Get()));
  const IoStatus status = file.Close();
  EXPECT_EQ(status.Code, ERROR_INVALID_HANDLE);
  EXPECT_FALSE(file.IsOpen());
}

TEST(OwnedFile, TheFailedOpensOwnNothing) {
  for (const HANDLE none : {INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
    OwnedFile file(none);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close().Code, 0);
  }
}

}  // namespace
}  // namespace durchsatz::os
