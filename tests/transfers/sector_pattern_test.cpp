/*
 * Checks the data made from a seed for writing: each sector tells its own offset, no chunk repeats
 * within a run or between two, and compressors gain next to nothing. SectorPattern makes the
 * blocks, through Fill into a given buffer or through Prepare, which hands out a span. SectorCheck
 * takes blocks as read back and sorts their sectors into sound, changed, overwritten and lost,
 * summed up in a tally. Whole runs are held in memory, and a table of damages states the tally
 * that each must give.
 */
#include "transfers/sector_pattern.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/block_size.h"
#include "tests/support/temp_folder.h"
#include "transfers/sector_check.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kBlocks = 4;
constexpr std::int64_t kRunBytes = kBlocks * kBlockBytes;
constexpr std::int64_t kSectorsPerBlock = kBlockBytes / kSectorBytes;

using Bytes = std::vector<std::byte>;

// The pattern may have at most kBlocks blocks, as the buffer is kRunBytes long and a further block
// would lie past its end.
Bytes FilledRun(const SectorPattern& pattern) {
  Bytes run(kRunBytes);
  for (std::int64_t block = 0; block < pattern.Blocks(); ++block) {
    pattern.Fill(block, std::span(run).subspan(block * kBlockBytes, kBlockBytes));
  }
  return run;
}

// Going backwards, the check meets the last damage first, so it finds the first damaged offset
// only if it keeps the smallest one.
SectorTally Checked(const SectorPattern& pattern, const Bytes& run) {
  SectorCheck check(pattern);
  for (std::int64_t block = pattern.Blocks() - 1; block >= 0; --block) {  // any order will do
    check.Check(block, std::span(run).subspan(block * kBlockBytes, kBlockBytes));
  }
  return check.Tally();
}

// The span borrows the run's bytes. A temporary run, such as the sector of zeros below, lives
// until the end of the full expression, which is long enough for PlaceOf.
std::span<const std::byte> SectorAt(const Bytes& run, std::int64_t offset) {
  return std::span(run).subspan(offset, kSectorBytes);
}

TEST(SectorPattern, EverySectorTellsWhereItWasWritten) {
  const SectorPattern pattern(42, kBlocks);
  const Bytes run = FilledRun(pattern);
  for (std::int64_t offset = 0; offset < kRunBytes; offset += kSectorBytes) {
    ASSERT_EQ(pattern.PlaceOf(SectorAt(run, offset)), offset);
  }
  // Neither another run's sectors nor zeros pass for this run's.
  const Bytes other = FilledRun(SectorPattern(43, kBlocks));
  EXPECT_EQ(pattern.PlaceOf(SectorAt(other, kSectorBytes)), std::nullopt);
  EXPECT_EQ(pattern.PlaceOf(SectorAt(Bytes(kSectorBytes), 0)), std::nullopt);
}

// Written as the write phase hands them out, past the point where the material repeats.
Bytes PreparedRun(SectorPattern& pattern) {
  Bytes run;
  for (std::int64_t block = 0; block < pattern.Blocks(); ++block) {
    const std::span<const std::byte> data = pattern.Prepare(block);
    // Copied before the next Prepare, so nothing here depends on how long a span stays valid.
    run.insert(run.end(), data.begin(), data.end());
  }
  return run;
}

// The last 16 blocks share their material with blocks 0 to 15, so tests of this length also see
// what happens after the repeat.
constexpr std::int64_t kLongBlocks = kMaterialBlocks + 16;

TEST(SectorPattern, NoTwoChunksOfOneRunOrOfTwoRunsAreEqual) {
  SectorPattern firstPattern(1, kLongBlocks), secondPattern(2, kLongBlocks);
  const Bytes first = PreparedRun(firstPattern);
  const Bytes second = PreparedRun(secondPattern);
  for (const std::size_t chunk : {std::size_t{kSectorBytes}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    // One set serves both runs, so it finds repeats within a run and between the two. Its views
    // point into first and second, which must not change meanwhile. Only chunks that start at
    // multiples of their size are compared.
    std::set<std::string_view> seen;
    for (const Bytes* run : {&first, &second}) {
      for (std::size_t at = 0; at < run->size(); at += chunk) {
        ASSERT_TRUE(seen.emplace(reinterpret_cast<const char*>(run->data()) + at, chunk).second)
            << "chunk at " << at << " repeats";
      }
    }
  }
}

double ZlibSaving(std::span<const std::byte> piece) {
  std::vector<Bytef> packed(compressBound(piece.size()));
  // Goes in as the room available and comes out as the bytes used. compressBound allows for the
  // worst case, so the room suffices. 65,536 bytes packed into 64,000 would be a saving of 0.023;
  // data that grows gives a negative one.
  uLongf packedBytes = packed.size();
  EXPECT_EQ(compress2(packed.data(), &packedBytes, reinterpret_cast<const Bytef*>(piece.data()),
                      piece.size(), Z_BEST_COMPRESSION),
            Z_OK);
  return 1 - static_cast<double>(packedBytes) / static_cast<double>(piece.size());
}

TEST(SectorPattern, NothingCompressesIt) {
  SectorPattern pattern(7, kLongBlocks);
  const Bytes run = PreparedRun(pattern);
  double most = 0;
  for (std::size_t at = 0; at < run.size(); at += 65536) {
    most = std::max(most, ZlibSaving(std::span(run).subspan(at, 65536)));
  }
  EXPECT_LT(most, 0.05) << "zlib on 64 KiB";
  EXPECT_LT(ZlibSaving(std::span(run).first(kSectorBytes)), 0.05);

  // A compressor whose window reaches 16 MiB back, the largest record of common file
  // systems: material that repeated within it, or keys that leave bytes alike, would show.
  testing::TempFolder folder;
  const std::string path = folder / "run";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before zstd
  // opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(run.data()), static_cast<std::streamsize>(run.size()));
  // The 24 is the window's base-2 logarithm: 2^24 bytes are 16 MiB.
  const std::string command = "zstd -q --long=24 -3 -c " + path + " | wc -c";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  long long packed = -1;
  ASSERT_EQ(fscanf(pipe, "%lld", &packed), 1);
  ASSERT_EQ(pclose(pipe), 0) << "needs zstd";
  EXPECT_GT(static_cast<double>(packed), 0.99 * static_cast<double>(run.size())) << packed;
}

TEST(SectorPattern, SameSeedSameData) {
  EXPECT_EQ(FilledRun(SectorPattern(9, kBlocks)), FilledRun(SectorPattern(9, kBlocks)));
  // Two runs of one seed would write equal data, and what an earlier run left behind would pass
  // for the new one's.
  EXPECT_NE(NewRunSeed(), NewRunSeed());
}

// The three counts are the sectors expected in each damaged state; the rest of the run must be
// sound. The offset is that of the first damaged sector, whatever its state, or none.
struct Damage {
  const char* name;
  std::function<void(Bytes& run, const Bytes& otherRun)> apply;
  std::int64_t changed, overwritten, lost;  // sectors
  std::optional<std::int64_t> first;        // byte offset
};

void CopySectors(Bytes& run, std::int64_t to, std::int64_t from, std::int64_t bytes) {
  std::memmove(run.data() + to, run.data() + from, bytes);
}

// In the second block and not at its start, so that neither the block nor the sector within it is
// number 0.
const std::int64_t kSomeSector = kBlockBytes + 5 * kSectorBytes;

// A sector is changed while it can still be told as its own place's, even with a bit of its header
// turned. It is overwritten where it holds another place's data, and lost where it belongs to no
// place of this run.
const Damage damages[] = {
    {"nothing", [](Bytes&, const Bytes&) {}, 0, 0, 0, std::nullopt},
    {"one bit of the body",
     [](Bytes& run, const Bytes&) { run[kSomeSector + 300] ^= std::byte{4}; }, 1, 0, 0,
     kSomeSector},
    {"one bit of the offset",
     [](Bytes& run, const Bytes&) { run[kSomeSector + 2] ^= std::byte{1}; }, 1, 0, 0, kSomeSector},
    {"a few bytes garbled",
     [](Bytes& run, const Bytes&) {
       std::fill_n(run.begin() + kSomeSector + 100, 4, std::byte{0});
     },
     1, 0, 0, kSomeSector},
    {"another sector's contents",
     [](Bytes& run, const Bytes&) {
       CopySectors(run, kSomeSector, 3 * kSectorBytes, kSectorBytes);
     },
     0, 1, 0, kSomeSector},
    {"another sector's contents with a turned bit",
     [](Bytes& run, const Bytes&) {
       CopySectors(run, kSomeSector, 3 * kSectorBytes, kSectorBytes);
       // The turned bit must not make this sector count as changed: whose data it is decides
       // first.
       run[kSomeSector + 200] ^= std::byte{0x80};
     },
     0, 1, 0, kSomeSector},
    {"zeros from a point on",
     [](Bytes& run, const Bytes&) {
       // From sector 5 of block 1 to the end, that is three blocks less five sectors.
       std::fill(run.begin() + kSomeSector, run.end(), std::byte{0});
     },
     0, 0, (kRunBytes - kSomeSector) / kSectorBytes, kSomeSector},
    {"second half repeats the first",
     [](Bytes& run, const Bytes&) { CopySectors(run, kRunBytes / 2, 0, kRunBytes / 2); }, 0,
     kRunBytes / 2 / kSectorBytes, 0, kRunBytes / 2},
    {"a sector of an earlier run at the same place",
     [](Bytes& run, const Bytes& other) {
       std::memcpy(run.data() + kSomeSector, other.data() + kSomeSector, kSectorBytes);
     },
     0, 0, 1, kSomeSector},
    {"the whole sector turned",
     [](Bytes& run, const Bytes&) {
       // With every bit turned, nothing of the sector is left to match, so it is lost rather than
       // changed.
       for (std::uint32_t i = 0; i < kSectorBytes; ++i) run[kSomeSector + i] ^= std::byte{0xff};
     },
     0, 0, 1, kSomeSector},
    {"a sector of a longer run of the same seed",
     [](Bytes& run, const Bytes&) {
       Bytes beyond(kBlockBytes);
       // Block kBlocks exists only in the longer run. The seed must be the one the test below
       // uses, so that only the place, beyond this run's end, makes the sector lost.
       SectorPattern(0x1234, kBlocks + 1).Fill(kBlocks, beyond);
       std::memcpy(run.data() + kSomeSector, beyond.data(), kSectorBytes);
     },
     0, 0, 1, kSomeSector},
    {"damage in the last sector and the first",
     [](Bytes& run, const Bytes&) {
       // The two damages differ in state, so the expected offset 0 shows that the first one is
       // sought across all states.
       run[kRunBytes - 1] ^= std::byte{1};
       std::fill_n(run.begin(), kSectorBytes, std::byte{0});
     },
     1, 0, 1, 0},
};

TEST(SectorCheck, SortsEachSectorByWhatBecameOfIt) {
  const SectorPattern pattern(0x1234, kBlocks);
  const Bytes earlier = FilledRun(SectorPattern(0x4321, kBlocks));
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes run = FilledRun(pattern);
    damage.apply(run, earlier);
    const SectorTally tally = Checked(pattern, run);
    const std::int64_t damaged = damage.changed + damage.overwritten + damage.lost;
    // Indices 0 to 3 are sound, changed, overwritten and lost. Each sector has one state, so the
    // four add up to the whole run.
    EXPECT_EQ(tally.Sectors[0], kBlocks * kSectorsPerBlock - damaged);
    EXPECT_EQ(tally.Sectors[1], damage.changed);
    EXPECT_EQ(tally.Sectors[2], damage.overwritten);
    EXPECT_EQ(tally.Sectors[3], damage.lost);
    EXPECT_EQ(tally.FirstDamaged(), damage.first);
    EXPECT_EQ(tally.Sound(), damaged == 0);
    EXPECT_EQ(tally.Bytes(SectorState::Lost), damage.lost * kSectorBytes);
  }
}

// A block kMaterialBlocks further on carries the same material under other headers: landing
// on this block, it is another place's data, not this one's with a few bits turned.
TEST(SectorCheck, DataOfTheBlockThatSharesTheMaterialIsOverwritten) {
  SectorPattern pattern(11, kLongBlocks);
  // begin and end come from two calls, so Prepare must hand out the same memory for the same block
  // both times.
  Bytes block(pattern.Prepare(kMaterialBlocks + 2).begin(),
              pattern.Prepare(kMaterialBlocks + 2).end());
  block[3 * kSectorBytes + 40] ^= std::byte{2};  // and one of its bits turned
  SectorCheck check(pattern);
  check.Check(2, block);
  const SectorTally tally = check.Tally();
  EXPECT_EQ(tally.Sectors[static_cast<int>(SectorState::Overwritten)], kSectorsPerBlock);
  EXPECT_EQ(tally.FirstDamaged(), 2 * kBlockBytes);
}

TEST(SectorCheck, FirstOffsetOfEachStateIsItsSmallest) {
  const SectorPattern pattern(5, kBlocks);
  Bytes run = FilledRun(pattern);
  // Changed sectors in blocks 3 and 1, so that the smaller offset is neither damaged first nor,
  // going backwards, checked first.
  run[3 * kBlockBytes + 700] ^= std::byte{1};
  run[kBlockBytes + 100] ^= std::byte{1};
  CopySectors(run, 2 * kBlockBytes, 0, kSectorBytes);
  const SectorTally tally = Checked(pattern, run);
  // Offsets are those of the sector's start: the bit turned at byte 100 of block 1 is reported as
  // kBlockBytes.
  EXPECT_EQ(tally.FirstOffset[static_cast<int>(SectorState::Changed)], kBlockBytes);
  EXPECT_EQ(tally.FirstOffset[static_cast<int>(SectorState::Overwritten)], 2 * kBlockBytes);
  EXPECT_EQ(tally.FirstOffset[static_cast<int>(SectorState::Lost)], std::nullopt);
  EXPECT_EQ(tally.FirstDamaged(), kBlockBytes);
}

}  // namespace
}  // namespace durchsatz
