#pragma once

#include <cstdint>
#include <string>

namespace durchsatz {

// The share done and the time left of the phase that runs, for its live status line. The time
// left comes from the rate of the last few seconds, so that a drive that slows down soon says
// so, and is shown only once the phase has run long enough to have such a rate.
class ProgressLine {
 public:
  void Start(std::int64_t totalBlocks, double now);
  // Called at each redraw, not for every block.
  void Update(std::int64_t blocksDone, double now);
  // " · 32 % · noch 0:01:12"; empty in the phase's first seconds or without a known total.
  std::string Suffix() const;

 private:
  struct Sample {
    double Seconds;
    std::int64_t Done;
  };
  static constexpr int kSamples = 12;  // one each half second, for the last 5 s

  std::int64_t total_ = 0;
  double start_ = 0;
  Sample latest_{0, 0};
  Sample samples_[kSamples] = {};
  int sampleCount_ = 0;
  int oldest_ = 0;
};

// "0:01:12": hours, minutes, seconds.
std::string TimeLeftText(double seconds);

}  // namespace durchsatz
