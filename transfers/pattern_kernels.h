#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/block_size.h"

// The loops that make and check the verifying run's data, compiled once for each instruction
// set, and the words every path and the pattern agree on.
namespace durchsatz {

inline constexpr std::uint32_t kSectorBytes = 512;  // the unit that is stamped and checked
inline constexpr std::size_t kSectorsPerBlock = kBlockBytes / kSectorBytes;
inline constexpr std::size_t kWordsPerSector = kSectorBytes / sizeof(std::uint64_t);
// The run's table: the bodies of this many sectors, 8 KiB, which the keys turn into material.
// Small enough to stay in the first-level cache beside the block streaming through it, so
// that the check reads nothing from memory but the block.
inline constexpr std::size_t kTableSectors = 16;

// The code that makes and checks the data: every path makes the same bytes, the faster ones
// need a processor that has their instructions.
enum class PatternPath { Portable, Avx2, Avx512 };
inline constexpr std::array<PatternPath, 3> kPatternPaths = {
    PatternPath::Portable, PatternPath::Avx2, PatternPath::Avx512};
const char* PathName(PatternPath path);  // "portable", "AVX2", "AVX-512"
// Why this build or processor cannot take `path`; empty when it can.
std::string PathMissing(PatternPath path);
PatternPath BestPath();  // the fastest path that runs here

// The two words a sector starts with: its byte offset in the file, hidden under a mask, and
// a check word made from the run's seed and that offset.
struct SectorHeader {
  std::uint64_t HiddenOffset, CheckWord;
};

// splitmix64's output function: every bit of the result hangs on every bit of z.
[[gnu::always_inline]] inline std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// The mask over the offset: the check word is random already, turned so that the two words
// of a header do not share their bits.
[[gnu::always_inline]] inline std::uint64_t OffsetMask(std::uint64_t check) {
  return std::rotl(check, 29);
}

[[gnu::always_inline]] inline SectorHeader MakeHeader(std::uint64_t seed, std::uint64_t offset) {
  const std::uint64_t check = Mix(seed ^ offset);
  return {offset ^ OffsetMask(check), check};
}

// The random word that turns the table into sector `sector` of material block `slot`: made
// where it is needed rather than kept, so that neither making nor checking reads it from memory.
[[gnu::always_inline]] inline std::uint64_t KeyBase(std::uint64_t keySeed, std::int64_t slot) {
  return keySeed + static_cast<std::uint64_t>(slot) * kSectorsPerBlock;
}
[[gnu::always_inline]] inline std::uint64_t SectorKey(std::uint64_t keyBase, std::size_t sector) {
  return Mix(keyBase + sector);
}

// One path's code, for one block at a time.
struct PatternKernels {
  // A material block from the run's table and its keys (KeyBase of its slot).
  void (*MakeMaterial)(const std::uint64_t* table, std::uint64_t keyBase, std::byte* out);
  // The header of each sector of the block at `offset`.
  void (*StampHeaders)(std::uint64_t seed, std::uint64_t offset, std::byte* out);
  // Marks in `bad` each sector of the block read at `offset` that is not what the run wrote
  // there; false when all are intact.
  bool (*FindDamage)(std::uint64_t seed, std::uint64_t offset, const std::byte* in,
                     const std::uint64_t* table, std::uint64_t keyBase, bool* bad);
};

// The kernels of `path`; std::invalid_argument with PathMissing's reason where it cannot run.
const PatternKernels& KernelsOf(PatternPath path);

}  // namespace durchsatz
