#include "transfers/pattern_kernels.h"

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
    const SectorHeader header = MakeHeader(seed, offset + sector * kSectorBytes);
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
  constexpr std::size_t kHeaderWords = sizeof(SectorHeader) / sizeof(std::uint64_t);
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
    SectorHeader header, expected = MakeHeader(seed, offset);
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
