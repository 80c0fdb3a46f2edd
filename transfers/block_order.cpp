#include "transfers/block_order.h"

#include <algorithm>
#include <bit>

namespace durchsatz {
namespace {

// Odd, so that multiplying by them is a bijection modulo any power of two.
constexpr std::uint64_t kOddMultiplier1 = 0x9E3779B97F4A7C15;
constexpr std::uint64_t kOddMultiplier2 = 0xD6E8FEB86659FD93;

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

}  // namespace

BlockOrder::BlockOrder(std::int64_t blocks, Access access, std::uint64_t seed)
    : blocks_(static_cast<std::uint64_t>(std::max<std::int64_t>(blocks, 1))), access_(access) {
  const int bits = std::bit_width(blocks_ - 1);
  mask_ = bits == 0 ? 0 : ~std::uint64_t{0} >> (64 - bits);
  shift_ = std::max(1, bits / 2);
  key1_ = SplitMix(seed);
  key2_ = SplitMix(seed);
}

// A bijection of [0, mask_]: each step (xor with a key, multiply by an odd number, xor with
// the value shifted right, add a key, all within the mask's bits) can be undone.
std::uint64_t BlockOrder::Scramble(std::uint64_t value) const {
  value = ((value ^ key1_) * kOddMultiplier1) & mask_;
  value ^= value >> shift_;
  value = ((value + key2_) * kOddMultiplier2) & mask_;
  value ^= value >> shift_;
  return value;
}

// Cycle-walking: a value beyond the last block is scrambled again until it lands on one.
// Since the scramble permutes [0, mask_], the walk from each position ends on a block that no
// other position of the pass reaches, and a pass of blocks_ positions visits every block once.
std::int64_t BlockOrder::BlockAt(std::uint64_t position) const {
  const std::uint64_t inPass = position % blocks_;
  if (access_ == Access::Sequential) return static_cast<std::int64_t>(inPass);
  std::uint64_t block = Scramble(inPass);
  while (block >= blocks_) block = Scramble(block);
  return static_cast<std::int64_t>(block);
}

}  // namespace durchsatz
