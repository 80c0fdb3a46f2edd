#include "transfers/sector_pattern.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>

#include "bench/block_size.h"

namespace durchsatz {
namespace {

constexpr std::size_t kSectorsPerBlock = kBlockBytes / kSectorBytes;
constexpr std::size_t kWordsPerSector = kSectorBytes / sizeof(std::uint64_t);
// The run's table: the bodies of this many sectors, 64 KiB, which the keys turn into material.
constexpr std::size_t kTableSectors = 128;
// A sector is "changed" rather than lost when at most this many of its 4096 bits differ:
// unrelated data differs in about half of them, a failing cell in a handful.
constexpr int kFewBits = 64;
// Transfers past the cache need their memory aligned to the device's sector; a page covers all.
constexpr std::align_val_t kPageAlignment{4096};

// GCC's and Clang's vector extension: a vector of 64-bit lanes as wide as the path's
// registers (SSE2 16 bytes, AVX2 32, AVX-512 64). Wider than the registers, GCC would pass
// the vectors through the stack.
using Vector16 = std::uint64_t __attribute__((vector_size(16)));
using Vector32 = std::uint64_t __attribute__((vector_size(32)));
using Vector64 = std::uint64_t __attribute__((vector_size(64)));

template <typename Vector>
[[gnu::always_inline]] inline void Load(Vector& vector, const std::byte* at) {
  std::memcpy(&vector, at, sizeof vector);
}

// splitmix64's output function: every bit of the result hangs on every bit of z.
[[gnu::always_inline]] inline std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// The mask over the offset: the check word is random already, turned so that the two words
// of a header do not share their bits.
[[gnu::always_inline]] inline std::uint64_t OffsetMask(std::uint64_t check) {
  return std::rotl(check, 29);
}

[[gnu::always_inline]] inline SectorPattern::Header MakeHeader(std::uint64_t seed,
                                                               std::uint64_t offset) {
  const std::uint64_t check = Mix(seed ^ offset);
  return {offset ^ OffsetMask(check), check};
}

std::uint64_t BlockOffset(std::int64_t block) {
  return static_cast<std::uint64_t>(block) * kBlockBytes;
}

// Material block: each sector's 64 words are the table's words for its place among
// kTableSectors, each turned by the sector's own key, a random word of its own. So a table
// that stays in the cache makes 32 MiB in which no run of more than a few bytes repeats:
// any two sectors differ in all their bytes but one in 256.
template <typename Vector>
[[gnu::always_inline]] inline void MakeMaterialIn(const std::uint64_t* table,
                                                  const std::uint64_t* keys, std::byte* out) {
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const Vector key = Vector{} + keys[sector];
    const std::byte* words =
        reinterpret_cast<const std::byte*>(table + (sector % kTableSectors) * kWordsPerSector);
    for (std::size_t at = 0; at < kSectorBytes; at += sizeof(Vector)) {
      Vector material;
      Load(material, words + at);
      material ^= key;
      std::memcpy(out + at, &material, sizeof material);
    }
    out += kSectorBytes;
  }
}

// What makes each sector unique: its first two words. 32 KiB of stores a block, the only
// writes a prepared block costs.
[[gnu::always_inline]] inline void StampHeadersIn(std::uint64_t seed, std::uint64_t offset,
                                                  std::byte* out) {
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const SectorPattern::Header header = MakeHeader(seed, offset + sector * kSectorBytes);
    std::memcpy(out + sector * kSectorBytes, &header, sizeof header);
  }
}

// One pass over the block read: the words after the header must be the table's under the
// sector's key, the header what the sector's place makes. Table and keys stay in the cache.
template <typename Vector>
[[gnu::always_inline]] inline bool FindDamageIn(std::uint64_t seed, std::uint64_t offset,
                                                const std::byte* in, const std::uint64_t* table,
                                                const std::uint64_t* keys, bool* bad) {
  constexpr std::size_t kVectorLanes = sizeof(Vector) / sizeof(std::uint64_t);
  constexpr std::size_t kHeaderWords = sizeof(SectorPattern::Header) / sizeof(std::uint64_t);
  Vector body{};  // the header's words are compared apart
  for (std::size_t lane = kHeaderWords; lane < kVectorLanes; ++lane) body[lane] = ~0ull;
  bool any = false;
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const Vector key = Vector{} + keys[sector];
    const std::byte* words =
        reinterpret_cast<const std::byte*>(table + (sector % kTableSectors) * kWordsPerSector);
    Vector read, material;
    Load(read, in);
    Load(material, words);
    Vector difference = body & (read ^ material ^ key);
    for (std::size_t at = sizeof(Vector); at < kSectorBytes; at += sizeof(Vector)) {
      Load(read, in + at);
      Load(material, words + at);
      difference |= read ^ material ^ key;
    }
    SectorPattern::Header header, expected = MakeHeader(seed, offset);
    std::memcpy(&header, in, sizeof header);
    std::uint64_t mismatch =
        (header.HiddenOffset ^ expected.HiddenOffset) | (header.CheckWord ^ expected.CheckWord);
    for (std::size_t lane = 0; lane < kVectorLanes; ++lane) mismatch |= difference[lane];
    bad[sector] = mismatch != 0;
    any |= bad[sector];
    in += kSectorBytes;
    offset += kSectorBytes;
  }
  return any;
}

// The same loops compiled for each path: SSE2, which every x86-64 has (or whatever the
// processor of another build has); AVX2, nearly every x86-64 since 2013; and AVX-512VL with
// DQ, which multiplies 64-bit words in its vectors.
#define DURCHSATZ_PATH_KERNELS(name, target, vector)                                               \
  target void MakeMaterial##name(const std::uint64_t* table, const std::uint64_t* keys,            \
                                 std::byte* out) {                                                 \
    MakeMaterialIn<vector>(table, keys, out);                                                      \
  }                                                                                                \
  target void StampHeaders##name(std::uint64_t seed, std::uint64_t offset, std::byte* out) {       \
    StampHeadersIn(seed, offset, out);                                                             \
  }                                                                                                \
  target bool FindDamage##name(std::uint64_t seed, std::uint64_t offset, const std::byte* in,      \
                               const std::uint64_t* table, const std::uint64_t* keys, bool* bad) { \
    return FindDamageIn<vector>(seed, offset, in, table, keys, bad);                               \
  }

DURCHSATZ_PATH_KERNELS(Portable, , Vector16)
#if defined(__x86_64__)
DURCHSATZ_PATH_KERNELS(Avx2, [[gnu::target("avx2")]], Vector32)
DURCHSATZ_PATH_KERNELS(Avx512, [[gnu::target("avx2,avx512f,avx512vl,avx512dq")]], Vector64)
#endif

}  // namespace

struct SectorPattern::Kernels {
  void (*MakeMaterial)(const std::uint64_t* table, const std::uint64_t* keys, std::byte* out);
  void (*StampHeaders)(std::uint64_t seed, std::uint64_t offset, std::byte* out);
  bool (*FindDamage)(std::uint64_t seed, std::uint64_t offset, const std::byte* in,
                     const std::uint64_t* table, const std::uint64_t* keys, bool* bad);
};

namespace {

constexpr SectorPattern::Kernels kPortable{MakeMaterialPortable, StampHeadersPortable,
                                           FindDamagePortable};
#if defined(__x86_64__)
constexpr SectorPattern::Kernels kAvx2{MakeMaterialAvx2, StampHeadersAvx2, FindDamageAvx2};
constexpr SectorPattern::Kernels kAvx512{MakeMaterialAvx512, StampHeadersAvx512, FindDamageAvx512};
#endif

const SectorPattern::Kernels& KernelsOf(PatternPath path) {
  if (const std::string missing = PathMissing(path); !missing.empty()) {
    throw std::invalid_argument(missing);
  }
  switch (path) {
#if defined(__x86_64__)
    case PatternPath::Avx512:
      return kAvx512;
    case PatternPath::Avx2:
      return kAvx2;
#endif
    default:
      return kPortable;
  }
}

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

const char* PathName(PatternPath path) {
  switch (path) {
    case PatternPath::Avx512:
      return "AVX-512";
    case PatternPath::Avx2:
      return "AVX2";
    case PatternPath::Portable:
      break;
  }
  return "portable";
}

std::string PathMissing(PatternPath path) {
  if (path == PatternPath::Portable) return "";
#if defined(__x86_64__)
  if (path == PatternPath::Avx2) {
    return __builtin_cpu_supports("avx2") ? "" : "this processor lacks AVX2";
  }
  return __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")
             ? ""
             : "this processor lacks AVX-512VL or AVX-512DQ";
#else
  return std::string("this build is not for x86-64 and has no ") + PathName(path) + " path";
#endif
}

PatternPath BestPath() {
  static const PatternPath best = PathMissing(PatternPath::Avx512).empty() ? PatternPath::Avx512
                                  : PathMissing(PatternPath::Avx2).empty() ? PatternPath::Avx2
                                                                           : PatternPath::Portable;
  return best;
}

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
      table_(kTableSectors * kWordsPerSector),
      keys_(static_cast<std::size_t>(kMaterialBlocks) * kSectorsPerBlock) {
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
    const std::uint64_t keySeed = Mix(seed_ ^ 0x4e75'0000'0000'0000);
    std::uint64_t* keys = KeysOf(slot);
    for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
      keys[sector] = Mix(keySeed + static_cast<std::uint64_t>(slot) * kSectorsPerBlock + sector);
    }
    kernels_.MakeMaterial(table_.data(), keys, data);
  });
  return data;
}

std::uint64_t* SectorPattern::KeysOf(std::int64_t slot) const {
  return keys_.data() + static_cast<std::size_t>(slot) * kSectorsPerBlock;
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
  return kernels_.FindDamage(seed_, BlockOffset(block), data.data(), table_.data(), KeysOf(slot),
                             bad.data());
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

std::optional<std::int64_t> SectorTally::FirstDamaged() const {
  std::optional<std::int64_t> first;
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
  if (place && *place != offset && DifferingBits(sector, ExpectedSector(*place)) <= kFewBits) {
    return SectorState::Overwritten;
  }
  if (DifferingBits(sector, expected) <= kFewBits) return SectorState::Changed;
  return SectorState::Lost;
}

const std::byte* SectorCheck::ExpectedSector(std::uint64_t offset) {
  const auto block = static_cast<std::int64_t>(offset / kBlockBytes);
  if (block != otherBlock_) {
    other_.resize(kBlockBytes);
    pattern_.Fill(block, other_);
    otherBlock_ = block;
  }
  return other_.data() + offset % kBlockBytes;
}

}  // namespace durchsatz
