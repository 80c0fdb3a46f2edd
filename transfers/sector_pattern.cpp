#include "transfers/sector_pattern.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <random>

#include "bench/run.h"

namespace durchsatz {
namespace {

constexpr std::size_t kSectorsPerBlock = kBlockBytes / kSectorBytes;
constexpr std::size_t kLanes = 8;  // streams side by side, one 64-bit word each per step
constexpr std::size_t kStepBytes = kLanes * sizeof(std::uint64_t);
constexpr std::size_t kStepsPerSector = kSectorBytes / kStepBytes;
// A sector is "changed" rather than lost when at most this many of its 4096 bits differ:
// unrelated data differs in about half of them, a failing cell in a handful.
constexpr int kFewBits = 64;

// GCC's and Clang's vector extension: four 64-bit lanes become one AVX2 register or two SSE2
// ones, whichever the function they are inlined into is compiled for. A step makes its eight
// words in two such halves.
using Half = std::uint64_t __attribute__((vector_size(kStepBytes / 2)));

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// xoshiro256** in kLanes lanes: no multiplication but by 5 and 9, so it vectorises on any
// x86-64, and its output passes every statistical test a compressor could exploit. The state
// lives in plain locals and a step is a macro: behind a reference or a call GCC keeps the
// vectors in memory, at a fifth of the speed.
#define DURCHSATZ_ROTATE_LEFT(x, bits) (((x) << (bits)) | ((x) >> (64 - (bits))))
#define DURCHSATZ_NEXT_WORDS(result, s)                    \
  do {                                                     \
    const Half times5 = s[1] + (s[1] << 2);                \
    const Half rotated = DURCHSATZ_ROTATE_LEFT(times5, 7); \
    result = rotated + (rotated << 3);                     \
    const Half shifted = s[1] << 17;                       \
    s[2] ^= s[0];                                          \
    s[3] ^= s[1];                                          \
    s[1] ^= s[2];                                          \
    s[0] ^= s[3];                                          \
    s[2] ^= shifted;                                       \
    s[3] = DURCHSATZ_ROTATE_LEFT(s[3], 45);                \
  } while (false)

// The state of one half's four streams: s[0] to s[3] of xoshiro256**, lane by lane.
struct HalfStreams {
  Half s[4];
};

// Each block starts its streams afresh, so any block can be made or checked on its own.
void BlockStreams(std::uint64_t seed, std::int64_t block, HalfStreams& low, HalfStreams& high) {
  std::uint64_t state[4][kLanes];
  std::uint64_t z = seed ^ Mix(static_cast<std::uint64_t>(block) ^ 0x5ec7'0b10'c0de'0000);
  for (auto& word : state) {
    for (std::uint64_t& lane : word) lane = Mix(z++);
  }
  for (int i = 0; i < 4; ++i) {
    std::memcpy(&low.s[i], state[i], sizeof(Half));
    std::memcpy(&high.s[i], state[i] + kLanes / 2, sizeof(Half));
  }
}

std::uint64_t BlockOffset(std::int64_t block) {
  return static_cast<std::uint64_t>(block) * kBlockBytes;
}

[[gnu::always_inline]] inline void FillBlock(const SectorPattern& pattern, std::int64_t block,
                                             std::byte* out) {
  HalfStreams lowStreams, highStreams;
  BlockStreams(pattern.Seed(), block, lowStreams, highStreams);
  Half low[4] = {lowStreams.s[0], lowStreams.s[1], lowStreams.s[2], lowStreams.s[3]};
  Half high[4] = {highStreams.s[0], highStreams.s[1], highStreams.s[2], highStreams.s[3]};
  std::uint64_t offset = BlockOffset(block);
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    for (std::size_t step = 0; step < kStepsPerSector; ++step) {
      Half lowWords, highWords;
      DURCHSATZ_NEXT_WORDS(lowWords, low);
      DURCHSATZ_NEXT_WORDS(highWords, high);
      std::memcpy(out + step * kStepBytes, &lowWords, sizeof(Half));
      std::memcpy(out + step * kStepBytes + sizeof(Half), &highWords, sizeof(Half));
    }
    const SectorPattern::Header header = pattern.HeaderAt(offset);
    std::memcpy(out, &header, sizeof header);
    out += kSectorBytes;
    offset += kSectorBytes;
  }
}

[[gnu::always_inline]] inline bool FindDamageInBlock(const SectorPattern& pattern,
                                                     std::int64_t block, const std::byte* in,
                                                     bool* bad) {
  constexpr Half kBody = {0, 0, ~0ull, ~0ull};  // the header's words are compared apart
  HalfStreams lowStreams, highStreams;
  BlockStreams(pattern.Seed(), block, lowStreams, highStreams);
  Half low[4] = {lowStreams.s[0], lowStreams.s[1], lowStreams.s[2], lowStreams.s[3]};
  Half high[4] = {highStreams.s[0], highStreams.s[1], highStreams.s[2], highStreams.s[3]};
  std::uint64_t offset = BlockOffset(block);
  bool any = false;
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    Half difference{};
    for (std::size_t step = 0; step < kStepsPerSector; ++step) {
      Half lowRead, highRead, lowWords, highWords;
      std::memcpy(&lowRead, in + step * kStepBytes, sizeof(Half));
      std::memcpy(&highRead, in + step * kStepBytes + sizeof(Half), sizeof(Half));
      DURCHSATZ_NEXT_WORDS(lowWords, low);
      DURCHSATZ_NEXT_WORDS(highWords, high);
      const Half lowTurned = lowRead ^ lowWords;
      difference |= (step == 0 ? lowTurned & kBody : lowTurned) | (highRead ^ highWords);
    }
    SectorPattern::Header read, expected = pattern.HeaderAt(offset);
    std::memcpy(&read, in, sizeof read);
    std::uint64_t mismatch =
        (read.HiddenOffset ^ expected.HiddenOffset) | (read.CheckWord ^ expected.CheckWord);
    mismatch |= difference[0] | difference[1] | difference[2] | difference[3];
    bad[sector] = mismatch != 0;
    any |= bad[sector];
    in += kSectorBytes;
    offset += kSectorBytes;
  }
  return any;
}

void FillPortable(const SectorPattern& pattern, std::int64_t block, std::byte* out) {
  FillBlock(pattern, block, out);
}
bool FindDamagePortable(const SectorPattern& pattern, std::int64_t block, const std::byte* in,
                        bool* bad) {
  return FindDamageInBlock(pattern, block, in, bad);
}

// The same loops for processors with AVX2, nearly every one since 2013, twice as fast; and
// with AVX-512VL, which rotates in one instruction, a fifth faster again.
enum class Kernel { Portable, Avx2, Avx512 };

#if defined(__x86_64__)
[[gnu::target("avx2")]] void FillAvx2(const SectorPattern& pattern, std::int64_t block,
                                      std::byte* out) {
  FillBlock(pattern, block, out);
}
[[gnu::target("avx2")]] bool FindDamageAvx2(const SectorPattern& pattern, std::int64_t block,
                                            const std::byte* in, bool* bad) {
  return FindDamageInBlock(pattern, block, in, bad);
}
[[gnu::target("avx2,avx512f,avx512vl")]] void FillAvx512(const SectorPattern& pattern,
                                                         std::int64_t block, std::byte* out) {
  FillBlock(pattern, block, out);
}
[[gnu::target("avx2,avx512f,avx512vl")]] bool FindDamageAvx512(const SectorPattern& pattern,
                                                               std::int64_t block,
                                                               const std::byte* in, bool* bad) {
  return FindDamageInBlock(pattern, block, in, bad);
}
Kernel BestKernel() {
  static const Kernel best = __builtin_cpu_supports("avx512vl") ? Kernel::Avx512
                             : __builtin_cpu_supports("avx2")   ? Kernel::Avx2
                                                                : Kernel::Portable;
  return best;
}
#else
constexpr Kernel BestKernel() { return Kernel::Portable; }
#endif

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

SectorPattern::SectorPattern(std::uint64_t seed, std::int64_t blocks)
    : seed_(seed), blocks_(blocks) {}

SectorPattern::Header SectorPattern::HeaderAt(std::uint64_t offset) const {
  const std::uint64_t check = Mix(seed_ ^ offset);
  return {offset ^ Mix(check), check};
}

std::optional<std::uint64_t> SectorPattern::PlaceOf(std::span<const std::byte> sector) const {
  Header header;
  std::memcpy(&header, sector.data(), sizeof header);
  const std::uint64_t offset = header.HiddenOffset ^ Mix(header.CheckWord);
  if (offset % kSectorBytes != 0 || offset >= BlockOffset(blocks_) ||
      HeaderAt(offset).CheckWord != header.CheckWord) {
    return std::nullopt;
  }
  return offset;
}

void SectorPattern::Fill(std::int64_t block, std::span<std::byte> data) const {
  switch (BestKernel()) {
#if defined(__x86_64__)
    case Kernel::Avx512:
      return FillAvx512(*this, block, data.data());
    case Kernel::Avx2:
      return FillAvx2(*this, block, data.data());
#endif
    default:
      return FillPortable(*this, block, data.data());
  }
}

bool SectorPattern::FindDamage(std::int64_t block, std::span<const std::byte> data,
                               std::span<bool> bad) const {
  switch (BestKernel()) {
#if defined(__x86_64__)
    case Kernel::Avx512:
      return FindDamageAvx512(*this, block, data.data(), bad.data());
    case Kernel::Avx2:
      return FindDamageAvx2(*this, block, data.data(), bad.data());
#endif
    default:
      return FindDamagePortable(*this, block, data.data(), bad.data());
  }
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
  if (DifferingBits(sector, expected) <= kFewBits) return SectorState::Changed;
  const std::optional<std::uint64_t> place = pattern_.PlaceOf({sector, kSectorBytes});
  if (place && *place != offset && DifferingBits(sector, ExpectedSector(*place)) <= kFewBits) {
    return SectorState::Overwritten;
  }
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
