#pragma once

#include <cstdint>

namespace durchsatz {

enum class Access { Sequential, Random };

// Which block of the file the n-th request of a phase goes to. Random order is a permutation
// of the blocks, so every block is visited once before any is visited again: drawing offsets
// with repeats would let a cache serve the repeats and show its rate instead of the device's.
// Positions from several workers may come from one shared counter; the order needs no state.
class BlockOrder {
 public:
  BlockOrder(std::int64_t blocks, Access access, std::uint64_t seed);

  std::int64_t BlockAt(std::uint64_t position) const;

 private:
  std::uint64_t Scramble(std::uint64_t value) const;

  std::uint64_t blocks_;
  Access access_;
  std::uint64_t mask_;  // the smallest power of two ≥ blocks_, less one
  int shift_;           // half the mask's bits, for the xor-shifts
  std::uint64_t key1_;
  std::uint64_t key2_;
};

}  // namespace durchsatz
