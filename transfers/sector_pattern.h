#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace durchsatz {

inline constexpr std::uint32_t kSectorBytes = 512;  // the unit that is stamped and checked

// What became of one sector between writing and reading it back.
enum class SectorState {
  Intact,
  Changed,      // its own place's data with a few bits turned
  Overwritten,  // another place's data of this run: two places share one cell of the medium
  Lost,         // anything else: zeros, an older run's data, garbage
};
inline constexpr std::size_t kSectorStates = 4;

// The data of one run. Each 512-byte sector starts with two 64-bit words: its byte offset in
// the file, hidden under a mask, and a check word made from the run's seed and that offset;
// the mask is made from the check word, so a sector tells where it was written without
// anything else being known. The rest is a pseudo-random stream of the run's seed and the
// block. Thus no two sectors of a run or of two runs are equal, and nothing that compresses
// or deduplicates can shrink the file: a plain offset and seed in every sector would give a
// compressor its few per cent.
class SectorPattern {
 public:
  SectorPattern(std::uint64_t seed, std::int64_t blocks);

  std::uint64_t Seed() const { return seed_; }
  std::int64_t Blocks() const { return blocks_; }

  // Writes block `block` of the run into `data`, one whole block.
  void Fill(std::int64_t block, std::span<std::byte> data) const;

  // Marks in `bad` (one entry a sector) each sector of block `block` that differs from what
  // Fill wrote there; false when all are intact. The fast path of every read block.
  bool FindDamage(std::int64_t block, std::span<const std::byte> data, std::span<bool> bad) const;

  // The offset a sector of this run was written at, read from its first bytes; std::nullopt
  // for anything else, such as zeros or a sector of another run.
  std::optional<std::uint64_t> PlaceOf(std::span<const std::byte> sector) const;

  // The two words that the sector at `offset` starts with.
  struct Header {
    std::uint64_t HiddenOffset, CheckWord;
  };
  Header HeaderAt(std::uint64_t offset) const;

 private:
  std::uint64_t seed_;
  std::int64_t blocks_;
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
