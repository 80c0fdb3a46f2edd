#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/block_size.h"
#include "transfers/pattern_kernels.h"
#include "transfers/sector_pattern.h"

namespace durchsatz {
namespace {

// Past the material's repeat, so that blocks that share material are among them.
constexpr std::int64_t kBlocks = kMaterialBlocks + 8;
constexpr std::size_t kSectorsPerBlock = kBlockBytes / kSectorBytes;
constexpr std::uint64_t kSeed = 0x5eed'0000'2024'0033;
// What every path on every system makes of kSeed: FNV-1a over the run's 64-bit words. Any
// change here changes what runs write; it must be the same on Linux and Windows alike.
constexpr std::uint64_t kRunChecksum = 0x48cb'df87'3ce8'632e;

std::uint64_t Checksum(std::uint64_t checksum, std::span<const std::byte> data) {
  for (std::size_t at = 0; at < data.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, data.data() + at, sizeof word);
    checksum = (checksum ^ word) * 0x100000001b3;
  }
  return checksum;
}

std::string Named(const ::testing::TestParamInfo<PatternPath>& info) {
  std::string name = PathName(info.param);
  std::erase(name, '-');
  return name;
}

// Each path runs on any machine that has its instructions; a machine without them says so
// rather than passing a test it never ran.
class PatternPaths : public ::testing::TestWithParam<PatternPath> {
 protected:
  void SetUp() override {
    if (const std::string missing = PathMissing(GetParam()); !missing.empty()) {
      GTEST_SKIP() << PathName(GetParam()) << " not tested: " << missing;
    }
  }
};

// The bytes handed to the write, the copy made for comparing and the check agree, whether
// the memory for writing holds the material once or twice (a deeper queue).
TEST_P(PatternPaths, MakeTheOneRunOfTheSeed) {
  for (const std::int64_t readyBlocks : {kMaterialBlocks, 2 * kMaterialBlocks}) {
    SCOPED_TRACE(readyBlocks);
    SectorPattern pattern(kSeed, kBlocks, GetParam(), readyBlocks);
    std::uint64_t prepared = 0xcbf29ce484222325, filled = prepared;
    std::vector<std::byte> copy(kBlockBytes);
    bool bad[kSectorsPerBlock];
    for (std::int64_t block = 0; block < kBlocks; ++block) {
      const std::span<const std::byte> data = pattern.Prepare(block);
      prepared = Checksum(prepared, data);
      pattern.Fill(block, copy);
      filled = Checksum(filled, copy);
      ASSERT_FALSE(pattern.FindDamage(block, data, bad)) << "block " << block;
    }
    EXPECT_EQ(prepared, kRunChecksum) << std::hex << prepared;
    EXPECT_EQ(filled, kRunChecksum) << std::hex << filled;
  }
}

// What a path that made another block's data would write: sectors that name another place.
TEST_P(PatternPaths, EverySectorTellsItsOwnPlace) {
  SectorPattern pattern(kSeed, kBlocks, GetParam());
  std::vector<std::byte> copy(kBlockBytes);
  for (std::int64_t block = 0; block < kBlocks; ++block) {
    const std::span<const std::byte> data = pattern.Prepare(block);
    pattern.Fill(block, copy);
    for (std::size_t at = 0; at < kBlockBytes; at += kSectorBytes) {
      const std::uint64_t offset = static_cast<std::uint64_t>(block) * kBlockBytes + at;
      ASSERT_EQ(pattern.PlaceOf(data.subspan(at, kSectorBytes)), offset);
      ASSERT_EQ(pattern.PlaceOf(std::span(copy).subspan(at, kSectorBytes)), offset);
    }
  }
}

TEST_P(PatternPaths, CheckMarksExactlyTheDamagedSectors) {
  struct Case {
    const char* name;
    std::int64_t block;
    std::size_t at;  // the byte turned within the block
    std::size_t sector;
  };
  const Case cases[] = {
      {"header's offset", 3, 5 * kSectorBytes + 2, 5},
      {"header's check word", 3, 5 * kSectorBytes + 9, 5},
      {"first word after the header", 0, 16, 0},
      {"a word in the sector's second vector", 5, 2 * kSectorBytes + 40, 2},
      {"last byte of the block", kMaterialBlocks + 1, kBlockBytes - 1, kSectorsPerBlock - 1},
      {"middle of a body", kMaterialBlocks, 700 * kSectorBytes + 300, 700},
  };
  SectorPattern pattern(kSeed, kBlocks, GetParam());
  std::vector<std::byte> data(kBlockBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pattern.Fill(c.block, data);
    data[c.at] ^= std::byte{0x10};
    bool bad[kSectorsPerBlock];
    EXPECT_TRUE(pattern.FindDamage(c.block, data, bad));
    for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
      ASSERT_EQ(bad[sector], sector == c.sector) << "sector " << sector;
    }
    // The block kMaterialBlocks away shares the material, but not the headers.
    data[c.at] ^= std::byte{0x10};
    EXPECT_TRUE(pattern.FindDamage(c.block + kMaterialBlocks, data, bad) ||
                c.block + kMaterialBlocks >= kBlocks);
  }
}

// The same bytes from every path prove nothing where two paths are one code: each path that
// runs here has loops of its own.
TEST_P(PatternPaths, EachRunsItsOwnCode) {
  const PatternKernels& mine = KernelsOf(GetParam());
  for (const PatternPath other : kPatternPaths) {
    if (other == GetParam() || !PathMissing(other).empty()) continue;
    SCOPED_TRACE(PathName(other));
    const PatternKernels& theirs = KernelsOf(other);
    EXPECT_NE(mine.MakeMaterial, theirs.MakeMaterial);
    EXPECT_NE(mine.StampHeaders, theirs.StampHeaders);
    EXPECT_NE(mine.FindDamage, theirs.FindDamage);
  }
}

INSTANTIATE_TEST_SUITE_P(EachPath, PatternPaths, ::testing::ValuesIn(kPatternPaths), Named);

}  // namespace
}  // namespace durchsatz
