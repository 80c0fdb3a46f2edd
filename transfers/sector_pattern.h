#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace durchsatz {

inline constexpr std::uint32_t kSectorBytes = 512;  // the unit that is stamped and checked

// The blocks of random material a run's data is made of: block b's sectors carry the material
// of block b % kMaterialBlocks. A compressor finds a repeat only over 32 MiB, twice the 16 MiB
// window of the largest record of common file systems (ZFS) and of `zstd --long=24`.
inline constexpr std::int64_t kMaterialBlocks = 32;

// What became of one sector between writing and reading it back.
enum class SectorState {
  Intact,
  Changed,      // its own place's data with a few bits turned
  Overwritten,  // another place's data of this run: two places share one cell of the medium
  Lost,         // anything else: zeros, an older run's data, garbage
};
inline constexpr std::size_t kSectorStates = 4;

// The code that makes and checks the data: every path makes the same bytes, the faster ones
// need a processor that has their instructions.
enum class PatternPath { Portable, Avx2, Avx512 };
inline constexpr std::array<PatternPath, 3> kPatternPaths = {
    PatternPath::Portable, PatternPath::Avx2, PatternPath::Avx512};
const char* PathName(PatternPath path);  // "portable", "AVX2", "AVX-512"
// Why this build or processor cannot take `path`; empty when it can.
std::string PathMissing(PatternPath path);
PatternPath BestPath();  // the fastest path that runs here

// The data of one run. Each 512-byte sector starts with two 64-bit words: its byte offset in
// the file, hidden under a mask, and a check word made from the run's seed and that offset;
// the mask is made from the check word, so a sector tells where it was written without
// anything else being known. The rest is the run's material, made once per run as its first
// kMaterialBlocks blocks are written: a table of 64 KiB of random words, turned in each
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
  struct Header {
    std::uint64_t HiddenOffset, CheckWord;
  };
  Header HeaderAt(std::uint64_t offset) const;

  struct Kernels;  // one path's code

 private:
  struct Release {
    void operator()(std::byte* memory) const;
  };
  // The memory of ready block `slot` below kMaterialBlocks, its material made on first use
  // (from any thread).
  std::byte* Material(std::int64_t slot) const;
  std::uint64_t* KeysOf(std::int64_t slot) const;  // of material block `slot`, once made

  std::uint64_t seed_;
  std::int64_t blocks_;
  const Kernels& kernels_;
  std::int64_t readyBlocks_;
  std::unique_ptr<std::byte[], Release> memory_;  // readyBlocks_ blocks, page-aligned
  mutable std::array<std::once_flag, kMaterialBlocks> made_;
  std::vector<bool> copied_;  // by ready block beyond the material: holds its material
  mutable std::once_flag tableMade_;
  mutable std::vector<std::uint64_t> table_;  // the sectors' bodies before their keys
  mutable std::vector<std::uint64_t> keys_;   // a random word for each sector of the material
};

// A seed that differs from run to run and from process to process.
std::uint64_t NewRunSeed();

// How many sectors of a run ended in each state, and where the first damaged ones lie.
struct SectorTally {
  std::array<std::int64_t, kSectorStates> Sectors{};
  std::array<std::optional<std::int64_t>, kSectorStates> FirstOffset;  // bytes; by state
  std::optional<std::int64_t> FirstDamaged() const;  // the smallest offset of any non-intact
  std::int64_t Bytes(SectorState state) const;
  bool Sound() const;  // every sector intact
  void Note(SectorState state, std::int64_t offset);
  void Add(const SectorTally& other);  // as if other's sectors had been noted here
};

// Checks the blocks of a run as they are read, in any order and from any thread, and sorts
// every sector. Damaged blocks are compared bit by bit with their own and with the place
// their sectors claim to come from; that is slow, but only a bad medium pays for it.
class SectorCheck {
 public:
  explicit SectorCheck(const SectorPattern& pattern);

  void Check(std::int64_t block, std::span<const std::byte> data);
  SectorTally Tally() const;

 private:
  void SortDamaged(std::int64_t block, std::span<const std::byte> data, std::span<const bool> bad,
                   SectorTally& tally);
  SectorState Sort(std::uint64_t offset, const std::byte* sector, const std::byte* expected);
  const std::byte* ExpectedSector(std::uint64_t offset);

  const SectorPattern& pattern_;
  mutable std::mutex mutex_;  // guards everything below
  SectorTally tally_;
  std::vector<std::byte> own_;    // the expected block being sorted
  std::vector<std::byte> other_;  // the block a claimed offset lies in, kept for its neighbours
  std::int64_t otherBlock_ = -1;
};

}  // namespace durchsatz
