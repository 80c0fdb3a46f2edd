#include "transfers/sector_pattern.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "bench/block_size.h"

namespace durchsatz {
namespace {

// Transfers past the cache need their memory aligned to the device's sector; a page covers all.
constexpr std::align_val_t kPageAlignment{4096};

std::uint64_t BlockOffset(std::int64_t block) {
  return static_cast<std::uint64_t>(block) * kBlockBytes;
}

}  // namespace

void SectorPattern::Release::operator()(std::byte* memory) const {
  ::operator delete[](memory, kPageAlignment);
}

SectorPattern::SectorPattern(std::uint64_t seed, std::int64_t blocks, PatternPath path,
                             std::int64_t readyBlocks)
    : seed_(seed),
      blocks_(blocks),
      kernels_(KernelsOf(path)),
      readyBlocks_((std::max<std::int64_t>(readyBlocks, 1) + kMaterialBlocks - 1) /
                   kMaterialBlocks * kMaterialBlocks),
      memory_(static_cast<std::byte*>(
          ::operator new[](static_cast<std::size_t>(readyBlocks_) * kBlockBytes, kPageAlignment))),
      copied_(static_cast<std::size_t>(readyBlocks_)),
      keySeed_(Mix(seed ^ 0x4e75'0000'0000'0000)) {
  // The system maps memory in on first touch, a page at a time: on a virtual machine that
  // takes longer than making the material, and it belongs to allocating, as the transfer
  // run's zeroed buffers, not to the write's time.
  std::memset(memory_.get(), 0, static_cast<std::size_t>(readyBlocks_) * kBlockBytes);
}

std::byte* SectorPattern::Material(std::int64_t slot) const {
  std::byte* data = memory_.get() + static_cast<std::size_t>(slot) * kBlockBytes;
  std::call_once(made_[static_cast<std::size_t>(slot)], [&] {
    std::call_once(tableMade_, [&] {
      const std::uint64_t tableSeed = Mix(seed_ ^ 0x7ab1'e000'0000'0000);
      for (std::size_t i = 0; i < table_.size(); ++i) table_[i] = Mix(tableSeed + i);
    });
    kernels_.MakeMaterial(table_.data(), KeyBase(keySeed_, slot), data);
  });
  return data;
}

std::span<std::byte> SectorPattern::Prepare(std::int64_t block) {
  const std::int64_t slot = block % readyBlocks_;
  std::byte* data = memory_.get() + static_cast<std::size_t>(slot) * kBlockBytes;
  if (slot < kMaterialBlocks) {
    Material(slot);
  } else if (!copied_[static_cast<std::size_t>(slot)]) {
    std::memcpy(data, Material(slot % kMaterialBlocks), kBlockBytes);
    copied_[static_cast<std::size_t>(slot)] = true;
  }
  kernels_.StampHeaders(seed_, BlockOffset(block), data);
  return {data, kBlockBytes};
}

void SectorPattern::Fill(std::int64_t block, std::span<std::byte> data) const {
  std::memcpy(data.data(), Material(block % kMaterialBlocks), kBlockBytes);
  kernels_.StampHeaders(seed_, BlockOffset(block), data.data());
}

bool SectorPattern::FindDamage(std::int64_t block, std::span<const std::byte> data,
                               std::span<bool> bad) const {
  const std::int64_t slot = block % kMaterialBlocks;
  Material(slot);
  return kernels_.FindDamage(seed_, BlockOffset(block), data.data(), table_.data(),
                             KeyBase(keySeed_, slot), bad.data());
}

SectorPattern::Header SectorPattern::HeaderAt(std::uint64_t offset) const {
  return MakeHeader(seed_, offset);
}

std::optional<std::uint64_t> SectorPattern::PlaceOf(std::span<const std::byte> sector) const {
  Header header;
  std::memcpy(&header, sector.data(), sizeof header);
  const std::uint64_t offset = header.HiddenOffset ^ OffsetMask(header.CheckWord);
  if (offset % kSectorBytes != 0 || offset >= BlockOffset(blocks_) ||
      HeaderAt(offset).CheckWord != header.CheckWord) {
    return std::nullopt;
  }
  return offset;
}

std::uint64_t NewRunSeed() {
  // random_device alone is not to be trusted on every C++ library; the clock parts differ
  // between runs even where it repeats itself.
  std::random_device device;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  return Mix((static_cast<std::uint64_t>(device()) << 32 | device()) ^ Mix(now) ^
             Mix(static_cast<std::uint64_t>(wall) + 1));
}

}  // namespace durchsatz
