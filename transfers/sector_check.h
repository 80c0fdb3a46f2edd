#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "transfers/sector_pattern.h"

namespace durchsatz {

// What became of one sector between writing and reading it back.
enum class SectorState {
  Intact,
  Changed,      // its own place's data with a few bits turned
  Overwritten,  // another place's data of this run: two places share one cell of the medium
  Lost,         // anything else: zeros, an older run's data, garbage
};
inline constexpr std::size_t kSectorStates = 4;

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
