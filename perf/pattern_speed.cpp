// Fills and checks blocks of the verifying run's pattern on one core and prints the rates:
//   durchsatz-pattern-speed [MIB]
// MIB (default 4096) is how much is filled and then checked; the blocks cycle through a
// buffer of 16 blocks, as a queue of requests keeps them in the cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/run.h"
#include "transfers/sector_pattern.h"

namespace {

constexpr std::int64_t kBuffers = 16;

template <typename Work>
double GibPerSecond(std::int64_t blocks, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t block = 0; block < blocks; ++block) work(block);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return static_cast<double>(blocks) / 1024 / seconds.count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace durchsatz;
  const std::int64_t blocks = argc > 1 ? std::atoll(argv[1]) : 4096;
  if (blocks < kBuffers) {
    std::fprintf(stderr, "Mindestens %lld MiB.\n", static_cast<long long>(kBuffers));
    return 2;
  }
  const SectorPattern pattern(NewRunSeed(), blocks);
  std::vector<std::byte> buffers(kBuffers * kBlockBytes);
  auto buffer = [&](std::int64_t block) {
    return std::span(buffers).subspan((block % kBuffers) * kBlockBytes, kBlockBytes);
  };
  const double fill =
      GibPerSecond(blocks, [&](std::int64_t block) { pattern.Fill(block, buffer(block)); });
  // Check the last 16 blocks filled, over and over, as their own blocks: all intact.
  SectorCheck check(pattern);
  const double checked = GibPerSecond(blocks, [&](std::int64_t block) {
    const std::int64_t filled = blocks - kBuffers + block % kBuffers;
    check.Check(filled, buffer(filled));
  });
  const SectorTally tally = check.Tally();
  std::printf("Muster füllen: %.2f GiB/s\nMuster prüfen: %.2f GiB/s\n", fill, checked);
  if (!tally.Sound()) {
    std::fprintf(stderr, "Geprüfte Blöcke nicht unversehrt.\n");
    return 1;
  }
  return 0;
}
