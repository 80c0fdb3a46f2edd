/*
 * Allocates one page-aligned stretch of memory, hands out equal slices of it by index, and fills
 * it whole with noise or a single value.
 */
#include "transfers/aligned_blocks.h"

#include <cstring>
#include <new>

#include "bench/failures.h"
#include "os/io_codes.h"

namespace durchsatz {
namespace {

constexpr std::align_val_t kAlignment{4096};

}  // namespace

AlignedBlocks::AlignedBlocks(int count, std::size_t bytes)
    : bytes_(bytes),
      total_(bytes * static_cast<std::size_t>(count)),
      memory_(static_cast<std::byte*>(::operator new[](total_, kAlignment, std::nothrow))) {
  // The nothrow form returns null instead of throwing bad_alloc, so the failure can carry the
  // program's own code.
  if (memory_ == nullptr) throw EInOutError(io::kNotEnoughMemory);
  std::memset(memory_.get(), 0, total_);
}

std::span<std::byte> AlignedBlocks::operator[](int index) const {
  return {memory_.get() + bytes_ * static_cast<std::size_t>(index), bytes_};
}

void AlignedBlocks::FillWithNoise() {
  // Must not be zero, since the xor-shifts would then yield only zeros.
  std::uint64_t noise = 0x2545F4914F6CDD1D;
  for (std::size_t i = 0; i + 8 <= total_; i += 8) {
    noise ^= noise << 13;
    noise ^= noise >> 7;
    noise ^= noise << 17;
    std::memcpy(memory_.get() + i, &noise, 8);
  }
}

void AlignedBlocks::FillWith(std::byte value) {
  std::memset(memory_.get(), std::to_integer<int>(value), total_);
}

// The delete must name the same alignment as the new.
void AlignedBlocks::Release::operator()(std::byte* memory) const {
  ::operator delete[](memory, kAlignment);
}

}  // namespace durchsatz
