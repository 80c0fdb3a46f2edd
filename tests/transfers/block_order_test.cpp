/*
 * Takes BlockOrder, which turns a running position into a block number, through whole passes over
 * files of different sizes. A random order must visit each block once per pass, depend on its seed
 * and hardly ever step to the next block, while the sequential one is the position modulo the
 * block count.
 */
#include "transfers/block_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace durchsatz {
namespace {

struct Case {
  std::int64_t blocks;
  Access access;
  std::uint64_t seed;
};
const Case kCases[] = {
    {1, Access::Random, 1},      {2, Access::Random, 2},        {3, Access::Random, 3},
    {1000, Access::Random, 4},   {4097, Access::Random, 5},     {65536, Access::Random, 6},
    {262144, Access::Random, 7}, {1000, Access::Sequential, 8},
};

TEST(BlockOrder, EveryBlockOncePerPass) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.blocks);
    const BlockOrder order(c.blocks, c.access, c.seed);
    std::vector<int> visits(static_cast<std::size_t>(c.blocks));
    std::uint64_t position = 0;
    for (int pass = 1; pass <= 2; ++pass) {
      for (std::int64_t i = 0; i < c.blocks; ++i) {
        const std::int64_t block = order.BlockAt(position++);
        ASSERT_GE(block, 0);
        ASSERT_LT(block, c.blocks);
        // The count must equal the pass at the very visit, so a block met twice in pass 1 reads 2
        // and fails. With c.blocks visits a pass, no repeat also means no block left out.
        ASSERT_EQ(++visits[static_cast<std::size_t>(block)], pass) << "block " << block;
      }
    }
  }
}

// A random order that walked the file upwards would measure the sequential rate again.
TEST(BlockOrder, RandomOrderIsNotTheFilesOrder) {
  const BlockOrder order(100'000, Access::Random, 11);
  int ascending = 0;
  std::int64_t previous = order.BlockAt(0);
  for (std::uint64_t position = 1; position < 100'000; ++position) {
    const std::int64_t block = order.BlockAt(position);
    if (block == previous + 1) ++ascending;
    previous = block;
  }
  // A uniform shuffle has about one such step on average, a sequential walk 99,999.
  EXPECT_LT(ascending, 100);
  EXPECT_NE(BlockOrder(100'000, Access::Random, 12).BlockAt(0), order.BlockAt(0));
}

TEST(BlockOrder, SequentialWalksTheFileAndStartsOver) {
  const BlockOrder order(5, Access::Sequential, 1);
  const std::int64_t expected[] = {0, 1, 2, 3, 4, 0, 1};
  for (std::uint64_t position = 0; position < std::size(expected); ++position) {
    EXPECT_EQ(order.BlockAt(position), expected[position]);
  }
}

}  // namespace
}  // namespace durchsatz
