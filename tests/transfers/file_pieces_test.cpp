/*
 * Checks how the test file is split where the file system limits a file's size: the names of the
 * pieces, the number of files a block count needs, the German sentence that states the limit, and
 * the removal of the files made. The first three run over plain values, the last on real files in
 * a temporary folder.
 */
#include "transfers/file_pieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/block_size.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

// One byte short of 4 GiB, so the 4,096th block of 1 MiB no longer fits whole.
constexpr std::int64_t kFat32 = (std::int64_t{1} << 32) - 1;

TEST(FilePieces, NamesFollowTheTestFile) {
  EXPECT_EQ(PieceName("/media/usb/test.dat", 1), "/media/usb/test.dat");
  EXPECT_EQ(PieceName("/media/usb/test.dat", 2), "/media/usb/test.dat.2");
  EXPECT_EQ(PieceName("test.dat", 12), "test.dat.12");
}

TEST(FilePieces, FilesNeededForTheLimit) {
  struct Case {
    std::int64_t blocks;
    std::optional<std::int64_t> largest;
    std::int64_t files;
  };
  // Blocks are divided by the whole blocks one file holds, rounded up: 29,000 / 4,095 is 7.08, so
  // 8 files. A result of 0 means that no number of files will do.
  const Case cases[] = {
      {4095, kFat32, 1},         // FAT32 takes 4,095 whole blocks a file
      {4096, kFat32, 2},         // and one more needs a second
      {29000, kFat32, 8},        // a 32 GB stick, "frei"
      {10, std::nullopt, 1},     // unknown: one file until it stops growing
      {10, 4 * kBlockBytes, 3},  // whole blocks exactly
      {10, kBlockBytes - 1, 0},  // below one block, nothing helps
      {0, kBlockBytes - 1, 0},   //
      {1, std::int64_t{1} << 62, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    EXPECT_EQ(FilesNeeded(c.blocks, c.largest), c.files);
  }
}

TEST(FilePieces, TheLimitIsSaidInWholeMByteOrInBytes) {
  struct Case {
    std::int64_t largest;
    const char* text;
  };
  const Case cases[] = {
      {kFat32, "Das Dateisystem erlaubt Dateien bis 4.095 MByte"},
      {4 * kBlockBytes, "Das Dateisystem erlaubt Dateien bis 4 MByte"},
      {524288, "Das Dateisystem erlaubt Dateien bis 524.288 Bytes"},
      {0, "Das Dateisystem erlaubt Dateien bis 0 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    EXPECT_EQ(FileLimitText(c.largest), c.text);
  }
}

TEST(FilePieces, MadeFilesAreRemovedEvenWhenSomeAreGone) {
  testing::TempFolder folder;
  MadeFiles made;
  for (const char* name : {"a", "a.2", "a.3"}) {
    std::ofstream(folder / name) << "x";
    made.Add({folder / name, nullptr, std::nullopt});
  }
  std::filesystem::remove(folder / "a");  // the run's own delete came first
  // The file that is already gone counts neither as removed nor as a failure.
  const Removal removal = made.RemoveAll();
  EXPECT_EQ(removal.Removed, 2);
  EXPECT_EQ(removal.Failure.Code, 0);
  EXPECT_EQ(made.Count(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace durchsatz
