/*
 * Compares blocks read back with the pattern of the run and counts what became of their sectors.
 * The search for damage runs outside the lock, so several threads can do it at once. An intact
 * block then only raises a count, while a damaged one is filled anew from the pattern and sorted
 * sector by sector. That sorting uses buffers shared by all callers, so the mutex is held until it
 * ends.
 */
#include "transfers/sector_check.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bench/block_size.h"

namespace durchsatz {
namespace {

// A sector is "changed" rather than lost when at most this many of its 4096 bits differ:
// unrelated data differs in about half of them, a failing cell in a handful.
constexpr int kFewBits = 64;

std::uint64_t BlockOffset(std::int64_t block) {
  return static_cast<std::uint64_t>(block) * kBlockBytes;
}

// Counts bits rather than bytes: one byte read as 0xFF instead of 0x00 adds 8. The words are
// copied out because the buffers need not be aligned for 64-bit access.
int DifferingBits(const std::byte* a, const std::byte* b) {
  int bits = 0;
  for (std::size_t i = 0; i < kSectorBytes; i += sizeof(std::uint64_t)) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    bits += std::popcount(x ^ y);
  }
  return bits;
}

}  // namespace

std::optional<std::int64_t> SectorTally::FirstDamaged() const {
  std::optional<std::int64_t> first;
  // Starts at 1 to pass over Intact, whose first offset Note also records for the sound sectors of
  // a damaged block.
  for (std::size_t state = 1; state < kSectorStates; ++state) {
    if (FirstOffset[state] && (!first || *FirstOffset[state] < *first)) {
      first = FirstOffset[state];
    }
  }
  return first;
}

std::int64_t SectorTally::Bytes(SectorState state) const {
  return Sectors[static_cast<std::size_t>(state)] * kSectorBytes;
}

bool SectorTally::Sound() const {
  return std::all_of(Sectors.begin() + 1, Sectors.end(), [](std::int64_t n) { return n == 0; });
}

void SectorTally::Note(SectorState state, std::int64_t offset) {
  const auto index = static_cast<std::size_t>(state);
  ++Sectors[index];
  // Blocks may arrive in any order, so the first offset is the smallest seen, not the earliest
  // noted.
  if (!FirstOffset[index] || offset < *FirstOffset[index]) FirstOffset[index] = offset;
}

void SectorTally::Add(const SectorTally& other) {
  for (std::size_t state = 0; state < kSectorStates; ++state) {
    Sectors[state] += other.Sectors[state];
    const std::optional<std::int64_t>& first = other.FirstOffset[state];
    if (first && (!FirstOffset[state] || *first < *FirstOffset[state])) FirstOffset[state] = first;
  }
}

SectorCheck::SectorCheck(const SectorPattern& pattern) : pattern_(pattern) {}

void SectorCheck::Check(std::int64_t block, std::span<const std::byte> data) {
  bool bad[kSectorsPerBlock];
  const bool damaged = pattern_.FindDamage(block, data, bad);
  const std::lock_guard lock(mutex_);
  if (damaged) {
    SortDamaged(block, data, bad, tally_);
  } else {
    tally_.Sectors[static_cast<std::size_t>(SectorState::Intact)] += kSectorsPerBlock;
  }
}

SectorTally SectorCheck::Tally() const {
  const std::lock_guard lock(mutex_);
  return tally_;
}

void SectorCheck::SortDamaged(std::int64_t block, std::span<const std::byte> data,
                              std::span<const bool> bad, SectorTally& tally) {
  own_.resize(kBlockBytes);
  pattern_.Fill(block, own_);
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const std::size_t at = sector * kSectorBytes;
    const std::uint64_t offset = BlockOffset(block) + at;
    const SectorState state =
        bad[sector] ? Sort(offset, data.data() + at, own_.data() + at) : SectorState::Intact;
    tally.Note(state, static_cast<std::int64_t>(offset));
  }
}

SectorState SectorCheck::Sort(std::uint64_t offset, const std::byte* sector,
                              const std::byte* expected) {
  // Another place's header first: a sector kMaterialBlocks blocks away has this one's
  // material, and differs from it in little more than the header's 128 bits.
  const std::optional<std::uint64_t> place = pattern_.PlaceOf({sector, kSectorBytes});
  // A header naming another place is not enough: the sector must also match that place's data to
  // within kFewBits, or it is compared with its own place next.
  if (place && *place != offset && DifferingBits(sector, ExpectedSector(*place)) <= kFewBits) {
    return SectorState::Overwritten;
  }
  // The limit is inclusive: 64 differing bits still count as Changed, 65 as Lost.
  if (DifferingBits(sector, expected) <= kFewBits) return SectorState::Changed;
  return SectorState::Lost;
}

const std::byte* SectorCheck::ExpectedSector(std::uint64_t offset) {
  const auto block = static_cast<std::int64_t>(offset / kBlockBytes);
  // Fills other_ only when the block changes, so neighbouring sectors from one place share a
  // single fill. The returned pointer holds until a call for another block.
  if (block != otherBlock_) {
    other_.resize(kBlockBytes);
    pattern_.Fill(block, other_);
    otherBlock_ = block;
  }
  return other_.data() + offset % kBlockBytes;
}

}  // namespace durchsatz
