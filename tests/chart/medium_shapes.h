#pragma once

#include <cstdint>
#include <vector>

// Blocks' completion times (seconds from the phase's start) of media with known shapes.
namespace durchsatz::shapes {

// `rate` blocks per second, `slowRate` from block `fallsAt` on.
inline std::vector<double> Steady(std::int64_t blocks, double rate, std::int64_t fallsAt = -1,
                                  double slowRate = 0) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    now += 1 / (fallsAt >= 0 && block >= fallsAt ? slowRate : rate);
    seconds.push_back(now);
  }
  return seconds;
}

// Stretches of `stretch` blocks, by turns at `fast` and at `slow` blocks per second.
inline std::vector<double> Alternating(std::int64_t blocks, std::int64_t stretch, double fast,
                                       double slow) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    now += 1 / (block / stretch % 2 == 0 ? fast : slow);
    seconds.push_back(now);
  }
  return seconds;
}

// A cached read: bunches of blocks that the kernel read ahead arrive together, then the next
// bunch waits `wait` seconds for the medium.
inline std::vector<double> Bunched(std::int64_t blocks, std::int64_t bunch, double wait) {
  std::vector<double> seconds;
  double now = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    if (block % bunch == 0) now += wait;
    now += 0.00005;
    seconds.push_back(now);
  }
  return seconds;
}

inline double MeanRate(const std::vector<double>& seconds) {
  return static_cast<double>(seconds.size()) / seconds.back();
}

}  // namespace durchsatz::shapes
