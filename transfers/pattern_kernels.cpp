#include "transfers/pattern_kernels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace durchsatz {
namespace {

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

// Material block: each sector's 64 words are the table's words for its place among
// kTableSectors, each turned by the sector's own key, a random word of its own. So a table
// that stays in the cache makes 32 MiB in which no run of more than a few bytes repeats:
// any two sectors differ in all their bytes but one in 256.
template <typename Vector>
[[gnu::always_inline]] inline void MakeMaterialIn(const std::uint64_t* table, std::uint64_t keyBase,
                                                  std::byte* out) {
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const Vector key = Vector{} + SectorKey(keyBase, sector);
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

// How far ahead of the loops the memory is asked for: the processor's own prefetcher follows
// one stream, but loops that do work on each line fall behind memory without the hint.
constexpr std::size_t kSectorsAhead = 16;
constexpr std::size_t kCacheLine = 64;

// What makes each sector unique: its first two words. 32 KiB of stores a block, the only
// writes a prepared block costs; each lands on a line of its own that the last write of this
// memory left cold, so the line is fetched for writing well before its store.
[[gnu::always_inline]] inline void StampHeadersIn(std::uint64_t seed, std::uint64_t offset,
                                                  std::byte* out) {
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    if (sector + kSectorsAhead < kSectorsPerBlock) {
      __builtin_prefetch(out + (sector + kSectorsAhead) * kSectorBytes, 1);
    }
    const SectorHeader header = MakeHeader(seed, offset + sector * kSectorBytes);
    std::memcpy(out + sector * kSectorBytes, &header, sizeof header);
  }
}

// The lanes of a sector's first vector that hold its body: the header's words are compared
// apart, against the words its place makes.
template <typename Vector>
[[gnu::always_inline]] inline void SetFirstBody(Vector& body) {
  constexpr std::size_t kVectorLanes = sizeof(Vector) / sizeof(std::uint64_t);
  constexpr std::size_t kHeaderWords = sizeof(SectorHeader) / sizeof(std::uint64_t);
  body = Vector{};
  for (std::size_t lane = kHeaderWords; lane < kVectorLanes; ++lane) body[lane] = ~0ull;
}

[[gnu::always_inline]] inline std::uint64_t HeaderMismatch(std::uint64_t seed, std::uint64_t offset,
                                                           const std::byte* in) {
  SectorHeader header;
  std::memcpy(&header, in, sizeof header);
  const SectorHeader expected = MakeHeader(seed, offset);
  return (header.HiddenOffset ^ expected.HiddenOffset) | (header.CheckWord ^ expected.CheckWord);
}

// Whether the sector at `in`, read at `offset`, differs from what the run wrote there.
template <typename Vector>
[[gnu::always_inline]] inline bool SectorDiffers(std::uint64_t seed, std::uint64_t offset,
                                                 const std::byte* in, const std::byte* words,
                                                 std::uint64_t key) {
  Vector firstBody, read, material;
  SetFirstBody(firstBody);
  Load(read, in);
  Load(material, words);
  Vector difference = firstBody & (read ^ material ^ key);
  for (std::size_t at = sizeof(Vector); at < kSectorBytes; at += sizeof(Vector)) {
    Load(read, in + at);
    Load(material, words + at);
    difference |= read ^ material ^ key;
  }
  std::uint64_t mismatch = HeaderMismatch(seed, offset, in);
  for (std::size_t lane = 0; lane < sizeof(Vector) / sizeof(std::uint64_t); ++lane) {
    mismatch |= difference[lane];
  }
  return mismatch != 0;
}

// Whether any sector of the block differs: the fast path of every block read, one pass over
// the block's bytes and nothing else from memory. Each sector's expected words are the table
// (in the first-level cache) under the sector's key, made in registers; two accumulators keep
// the loads from waiting on one another.
template <typename Vector>
[[gnu::always_inline]] inline bool AnyDamageIn(std::uint64_t seed, std::uint64_t offset,
                                               const std::byte* in, const std::uint64_t* table,
                                               std::uint64_t keyBase) {
  constexpr std::size_t kSteps = kSectorBytes / sizeof(Vector);
  Vector firstBody, even{}, odd{};
  SetFirstBody(firstBody);
  std::uint64_t headers = 0;
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    if (sector + kSectorsAhead < kSectorsPerBlock) {
      for (std::size_t line = 0; line < kSectorBytes; line += kCacheLine) {
        __builtin_prefetch(in + kSectorsAhead * kSectorBytes + line, 0);
      }
    }
    const Vector key = Vector{} + SectorKey(keyBase, sector);
    const std::byte* words =
        reinterpret_cast<const std::byte*>(table + (sector % kTableSectors) * kWordsPerSector);
#pragma GCC unroll 32
    for (std::size_t step = 0; step < kSteps; ++step) {
      Vector read, material;
      Load(read, in + step * sizeof(Vector));
      Load(material, words + step * sizeof(Vector));
      Vector difference = read ^ material ^ key;
      if (step == 0) difference &= firstBody;
      if (step % 2 == 0) {
        even |= difference;
      } else {
        odd |= difference;
      }
    }
    headers |= HeaderMismatch(seed, offset, in);
    in += kSectorBytes;
    offset += kSectorBytes;
  }
  even |= odd;
  for (std::size_t lane = 0; lane < sizeof(Vector) / sizeof(std::uint64_t); ++lane) {
    headers |= even[lane];
  }
  return headers != 0;
}

// The slow path, where the fast one found damage: each sector marked on its own.
template <typename Vector>
[[gnu::always_inline]] inline bool FindDamageIn(std::uint64_t seed, std::uint64_t offset,
                                                const std::byte* in, const std::uint64_t* table,
                                                std::uint64_t keyBase, bool* bad) {
  if (!AnyDamageIn<Vector>(seed, offset, in, table, keyBase)) {
    std::fill_n(bad, kSectorsPerBlock, false);
    return false;
  }
  for (std::size_t sector = 0; sector < kSectorsPerBlock; ++sector) {
    const std::byte* words =
        reinterpret_cast<const std::byte*>(table + (sector % kTableSectors) * kWordsPerSector);
    bad[sector] =
        SectorDiffers<Vector>(seed, offset + sector * kSectorBytes, in + sector * kSectorBytes,
                              words, SectorKey(keyBase, sector));
  }
  return true;
}

// The same loops compiled for each path: SSE2, which every x86-64 has (or whatever the
// processor of another build has); AVX2, nearly every x86-64 since 2013; and AVX-512VL with
// DQ, which multiplies 64-bit words in its vectors.
#define DURCHSATZ_PATH_KERNELS(name, target, vector)                                           \
  target void MakeMaterial##name(const std::uint64_t* table, std::uint64_t keyBase,            \
                                 std::byte* out) {                                             \
    MakeMaterialIn<vector>(table, keyBase, out);                                               \
  }                                                                                            \
  target void StampHeaders##name(std::uint64_t seed, std::uint64_t offset, std::byte* out) {   \
    StampHeadersIn(seed, offset, out);                                                         \
  }                                                                                            \
  target bool FindDamage##name(std::uint64_t seed, std::uint64_t offset, const std::byte* in,  \
                               const std::uint64_t* table, std::uint64_t keyBase, bool* bad) { \
    return FindDamageIn<vector>(seed, offset, in, table, keyBase, bad);                        \
  }

DURCHSATZ_PATH_KERNELS(Portable, , Vector16)
#if defined(__x86_64__)
DURCHSATZ_PATH_KERNELS(Avx2, [[gnu::target("avx2")]], Vector32)
DURCHSATZ_PATH_KERNELS(Avx512, [[gnu::target("avx2,avx512f,avx512vl,avx512dq")]], Vector64)
#endif

constexpr PatternKernels kPortable{MakeMaterialPortable, StampHeadersPortable, FindDamagePortable};
#if defined(__x86_64__)
constexpr PatternKernels kAvx2{MakeMaterialAvx2, StampHeadersAvx2, FindDamageAvx2};
constexpr PatternKernels kAvx512{MakeMaterialAvx512, StampHeadersAvx512, FindDamageAvx512};
#endif

}  // namespace

const PatternKernels& KernelsOf(PatternPath path) {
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

}  // namespace durchsatz
