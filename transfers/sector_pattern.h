#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "transfers/pattern_kernels.h"

namespace durchsatz {

// The blocks of random material a run's data is made of: block b's sectors carry the material
// of block b % kMaterialBlocks. A compressor finds a repeat only over 32 MiB, twice the 16 MiB
// window of the largest record of common file systems (ZFS) and of `zstd --long=24`.
inline constexpr std::int64_t kMaterialBlocks = 32;

// The data of one run. Each 512-byte sector starts with two 64-bit words: its byte offset in
// the file, hidden under a mask, and a check word made from the run's seed and that offset;
// the mask is made from the check word, so a sector tells where it was written without
// anything else being known. The rest is the run's material, made once per run as its first
// kMaterialBlocks blocks are written: a table of 8 KiB of random words, turned in each
// sector by a random key word of that sector's own. Thus no two sectors of a run or of two
// runs are equal, and nothing that compresses or deduplicates can shrink the file: a plain
// offset and seed in every sector would give a compressor its few per cent, material that
// repeated within a compressor's window nearly all, and keys that counted up (an offset, a
// counter) the bytes they leave alike.
class SectorPattern {
 public:
  // `readyBlocks` is how many blocks Prepare hands out before it reuses their memory: at
  // least as many as are in flight at once; rounded up to a multiple of kMaterialBlocks.
  SectorPattern(std::uint64_t seed, std::int64_t blocks, PatternPath path = BestPath(),
                std::int64_t readyBlocks = kMaterialBlocks);
  SectorPattern(const SectorPattern&) = delete;
  SectorPattern& operator=(const SectorPattern&) = delete;

  std::uint64_t Seed() const { return seed_; }
  std::int64_t Blocks() const { return blocks_; }
  std::int64_t ReadyBlocks() const { return readyBlocks_; }

  // Block `block` of the run, in the pattern's own memory: only the sectors' first words are
  // written, the rest is the material already in place. The memory serves block +
  // ReadyBlocks() next, so it must not be in use then. Not beside Fill or FindDamage.
  std::span<std::byte> Prepare(std::int64_t block);

  // Writes block `block` of the run into `data`, one whole block: a copy, for comparing.
  void Fill(std::int64_t block, std::span<std::byte> data) const;

  // Marks in `bad` (one entry a sector) each sector of block `block` that differs from what
  // Fill writes there; false when all are intact. The fast path of every read block.
  bool FindDamage(std::int64_t block, std::span<const std::byte> data, std::span<bool> bad) const;

  // The offset a sector of this run was written at, read from its first bytes; std::nullopt
  // for anything else, such as zeros or a sector of another run.
  std::optional<std::uint64_t> PlaceOf(std::span<const std::byte> sector) const;

  // The two words that the sector at `offset` starts with.
  using Header = SectorHeader;
  Header HeaderAt(std::uint64_t offset) const;

 private:
  struct Release {
    void operator()(std::byte* memory) const;
  };
  // The memory of ready block `slot` below kMaterialBlocks, its material made on first use
  // (from any thread).
  std::byte* Material(std::int64_t slot) const;

  std::uint64_t seed_;
  std::int64_t blocks_;
  const PatternKernels& kernels_;
  std::int64_t readyBlocks_;
  std::unique_ptr<std::byte[], Release> memory_;  // readyBlocks_ blocks, page-aligned
  mutable std::array<std::once_flag, kMaterialBlocks> made_;
  std::vector<bool> copied_;  // by ready block beyond the material: holds its material
  std::uint64_t keySeed_;     // the sectors' keys are made from it (SectorKey)
  mutable std::once_flag tableMade_;
  // The sectors' bodies before their keys, on whole cache lines: a vector load that straddles
  // two lines costs two.
  alignas(64) mutable std::array<std::uint64_t, kTableSectors * kWordsPerSector> table_;
};

// A seed that differs from run to run and from process to process.
std::uint64_t NewRunSeed();

}  // namespace durchsatz
