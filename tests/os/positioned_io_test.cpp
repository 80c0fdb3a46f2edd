#include "os/positioned_io.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "os/io_codes.h"
#include "os/os.h"
#include "os/owned_file.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::os {
namespace {

// A file of twelve bytes, "0123456789ab", opened through the system layer as a run opens it.
class PositionedIo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_, std::ios::binary) << "0123456789ab";
    ASSERT_EQ(HoldFolderOf(path_, folder_).Code, 0);
    OpenedFile opened;
    ASSERT_EQ(OpenFile(*folder_, path_, Disposition::OpenExisting, false, {}, {}, opened).Code, 0);
    file_ = OwnedFile(opened.Handle);
  }

  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testing::TempFolder temp_;
  const std::string path_ = temp_ / "test.dat";
  std::shared_ptr<HeldFolder> folder_;
  OwnedFile file_;
};

// Each read names its own place, whatever came before it; one that reaches the end gives
// what was there, and one at or past the end gives nothing, neither being a failure.
TEST_F(PositionedIo, ReadsTakeTheirOwnPlacesAndEndAtTheFilesEnd) {
  struct Case {
    std::int64_t offset;
    std::size_t asked;
    std::string read;
  };
  const Case cases[] = {
      {8, 2, "89"}, {0, 4, "0123"}, {10, 4, "ab"}, {12, 4, ""}, {100, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    char buffer[8] = {};
    std::size_t read = 99;
    const IoStatus status = ReadFromFileAt(file_.Get(), buffer, c.asked, c.offset, read);
    EXPECT_EQ(status.Code, 0);
    EXPECT_EQ(std::string(buffer, read), c.read);
  }
}

// A write lands at its offset and leaves the bytes around it; one past the end makes the
// file longer, with zeros between.
TEST_F(PositionedIo, WritesLandAtTheirOffsets) {
  std::size_t written = 0;
  ASSERT_EQ(WriteToFileAt(file_.Get(), "XY", 2, 4, written).Code, 0);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(WriteToFileAt(file_.Get(), "Z", 1, 14, written).Code, 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(Contents(), std::string("0123XY6789ab\0\0Z", 15));
}

// A handle that is no open file: the failure comes back as the code every file call gives.
TEST_F(PositionedIo, AClosedFileFailsWithTheInvalidHandleCode) {
  const FileHandle closed = file_.Get();
  ASSERT_EQ(file_.Close().Code, 0);
  char buffer[4];
  std::size_t moved = 0;
  EXPECT_EQ(ReadFromFileAt(closed, buffer, sizeof buffer, 0, moved).Code, io::kInvalidHandle);
  EXPECT_EQ(WriteToFileAt(closed, "x", 1, 0, moved).Code, io::kInvalidHandle);
}

}  // namespace
}  // namespace durchsatz::os
