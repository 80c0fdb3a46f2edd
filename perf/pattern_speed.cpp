// What the verifying run's pattern costs a block, on one core, for each path this processor
// takes, as a share of copying the block (memcpy):
//   durchsatz-pattern-speed [ROUNDS]
// Each round times, per path, preparing 256 blocks for writing, checking 256 blocks read, and
// copying 256 blocks, in the processor time of the thread (which other programs on a busy
// machine disturb less than the clock); the shares are the medians over the rounds (default
// 11) of each round's own share, with their spread. The blocks read cycle through 16 buffers,
// as a queue of requests keeps them; the copies go into one block, as a read does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <vector>

#include "bench/block_size.h"
#include "transfers/sector_check.h"
#include "transfers/sector_pattern.h"

namespace {

using namespace durchsatz;

constexpr std::int64_t kBlocksPerRound = 256;
constexpr std::int64_t kBuffers = 16;

double ThreadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

template <typename Work>
double MicrosecondsPerBlock(Work work) {
  const double start = ThreadMicroseconds();
  for (std::int64_t block = 0; block < kBlocksPerRound; ++block) work(block);
  return (ThreadMicroseconds() - start) / kBlocksPerRound;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}
double Most(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

struct PathFigures {
  std::vector<double> prepare, check, copy;  // µs a block, by round
  std::vector<double> prepareShare, checkShare;
  double makeMaterial = 0;  // µs for the run's material, once
};

// One round of one path: the run's blocks after its material was made, as in the write phase
// of a long run; then the check of those blocks.
bool Round(PatternPath path, std::int64_t round, std::vector<std::byte>& buffers,
           std::vector<std::byte>& copy, PathFigures& figures) {
  const std::int64_t blocks = kMaterialBlocks + kBlocksPerRound;
  SectorPattern pattern(0x5eed + static_cast<std::uint64_t>(round), blocks, path);
  auto buffer = [&](std::int64_t block) {
    return std::span(buffers).subspan((block % kBuffers) * kBlockBytes, kBlockBytes);
  };
  const auto materialStart = std::chrono::steady_clock::now();
  for (std::int64_t block = 0; block < kMaterialBlocks; ++block) pattern.Prepare(block);
  figures.makeMaterial =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - materialStart)
          .count();
  const double prepare =
      MicrosecondsPerBlock([&](std::int64_t block) { pattern.Prepare(kMaterialBlocks + block); });
  for (std::int64_t block = 0; block < kBuffers; ++block) pattern.Fill(block, buffer(block));
  SectorCheck check(pattern);
  const double checked = MicrosecondsPerBlock(
      [&](std::int64_t block) { check.Check(block % kBuffers, buffer(block)); });
  const double copied = MicrosecondsPerBlock(
      [&](std::int64_t block) { std::memcpy(copy.data(), buffer(block).data(), kBlockBytes); });
  figures.prepare.push_back(prepare);
  figures.check.push_back(checked);
  figures.copy.push_back(copied);
  figures.prepareShare.push_back(prepare / copied);
  figures.checkShare.push_back(checked / copied);
  return check.Tally().Sound();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  if (rounds < 1) {
    std::fprintf(stderr, "Mindestens eine Runde.\n");
    return 2;
  }
  std::vector<std::byte> buffers(kBuffers * kBlockBytes), copy(kBlockBytes);
  std::vector<PatternPath> paths;
  for (const PatternPath path : kPatternPaths) {
    if (PathMissing(path).empty()) paths.push_back(path);
  }
  std::vector<PathFigures> figures(paths.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!Round(paths[i], round, buffers, copy, figures[i])) {
        std::fprintf(stderr, "Geprüfte Blöcke nicht unversehrt (%s).\n", PathName(paths[i]));
        return 1;
      }
    }
  }
  std::printf(
      "Je Block zu 1 MiB, ein Kern, Prozessorzeit des Threads, Median aus %d Runden;\n"
      "Anteil an memcpy des Blocks [min–max] (Ziel: Vorbereiten ≤ 0,15, Prüfen ≤ 0,6):\n",
      rounds);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PathFigures& f = figures[i];
    std::printf(
        "  %-8s Vorbereiten %5.1f µs ×%.3f [%.3f–%.3f]   Prüfen %5.1f µs ×%.3f [%.3f–%.3f]"
        "   memcpy %5.1f µs   Material je Lauf %.1f ms\n",
        PathName(paths[i]), Median(f.prepare), Median(f.prepareShare), Least(f.prepareShare),
        Most(f.prepareShare), Median(f.check), Median(f.checkShare), Least(f.checkShare),
        Most(f.checkShare), Median(f.copy), f.makeMaterial / 1000);
  }
  for (const PatternPath path : kPatternPaths) {
    if (!PathMissing(path).empty()) {
      std::printf("  %-8s fehlt: %s\n", PathName(path), PathMissing(path).c_str());
    }
  }
  return 0;
}
