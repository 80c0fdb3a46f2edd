#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace durchsatz {

// When each block of one phase completed, in seconds from the phase's start, kept as 32-bit
// microsecond steps so that a phase of two million blocks holds 8 MiB. Storage for the planned
// blocks is taken up front, so that recording a block inside the timed span is one store.
class BlockTimes {
 public:
  BlockTimes() = default;
  explicit BlockTimes(std::int64_t plannedBlocks);

  // The block that made `blocksDone` blocks complete. Completions come in order; a time that
  // runs backwards is kept as no step at all.
  void Record(std::int64_t blocksDone, double seconds) {
    if (blocksDone != count_ + 1) return;
    const std::int64_t micros = static_cast<std::int64_t>(seconds * 1e6 + 0.5);
    const std::int64_t step = micros > lastMicros_ ? micros - lastMicros_ : 0;
    if (step >= kLongStep || count_ >= capacity_) return RecordSlowly(step);
    Slot(count_) = static_cast<std::uint32_t>(step);
    lastMicros_ += step;
    ++count_;
  }

  std::int64_t Count() const { return count_; }

  // The completion times in seconds, oldest first; index i is the block that made i+1 done.
  std::vector<double> Seconds() const;

 private:
  static constexpr std::int64_t kChunkBlocks = 65536;
  // A step this long (over an hour for one block) goes into longSteps_.
  static constexpr std::int64_t kLongStep = 0xFFFFFFFF;

  std::uint32_t& Slot(std::int64_t index) {
    return chunks_[static_cast<std::size_t>(index / kChunkBlocks)][index % kChunkBlocks];
  }
  void RecordSlowly(std::int64_t step);

  std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
  std::vector<std::int64_t> longSteps_;  // in the order of their blocks
  std::int64_t capacity_ = 0;
  std::int64_t count_ = 0;
  std::int64_t lastMicros_ = 0;
};

}  // namespace durchsatz
