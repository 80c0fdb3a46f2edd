#include "trace/block_times.h"

#include <algorithm>

namespace durchsatz {
namespace {

// Beyond this many blocks (64 MiB of steps, a 16 TiB phase) storage grows while running
// rather than being claimed for a size that no medium at hand will take.
constexpr std::int64_t kMostPlannedBlocks = std::int64_t{1} << 24;

}  // namespace

BlockTimes::BlockTimes(std::int64_t plannedBlocks) {
  const std::int64_t blocks = std::clamp<std::int64_t>(plannedBlocks, 0, kMostPlannedBlocks);
  while (capacity_ < blocks) {
    chunks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kChunkBlocks));
    capacity_ += kChunkBlocks;
  }
}

void BlockTimes::RecordSlowly(std::int64_t step) {
  if (count_ >= capacity_) {
    chunks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kChunkBlocks));
    capacity_ += kChunkBlocks;
  }
  if (step >= kLongStep) {
    longSteps_.push_back(step);
    step = kLongStep;
  }
  Slot(count_) = static_cast<std::uint32_t>(step);
  lastMicros_ += step == kLongStep ? longSteps_.back() : step;
  ++count_;
}

std::vector<double> BlockTimes::Seconds() const {
  std::vector<double> seconds;
  seconds.reserve(static_cast<std::size_t>(count_));
  std::int64_t micros = 0;
  std::size_t longStep = 0;
  for (std::int64_t i = 0; i < count_; ++i) {
    const std::uint32_t step =
        chunks_[static_cast<std::size_t>(i / kChunkBlocks)][i % kChunkBlocks];
    micros += step == kLongStep ? longSteps_[longStep++] : step;
    seconds.push_back(static_cast<double>(micros) * 1e-6);
  }
  return seconds;
}

}  // namespace durchsatz
