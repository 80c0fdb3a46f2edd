/*
 * Builds the percentage and remaining time of a running phase from a small ring of timed block
 * counts. Start resets the ring for each phase, Update feeds it at redraws, and Suffix reads it
 * without changing anything. The percentage uses the whole phase, the time left only the recent
 * samples.
 */
#include "trace/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace durchsatz {
namespace {

constexpr double kFirstShownSeconds = 2;  // before that, the rate is a guess
constexpr double kSampleSeconds = 0.5;
constexpr double kRecentSeconds = 5;  // long enough to even out a cache's bursts

}  // namespace

void ProgressLine::Start(std::int64_t totalBlocks, double now) {
  total_ = totalBlocks;
  start_ = now;
  latest_ = {now, 0};
  // The start itself is the first sample, so the ring is never empty when Update looks up its
  // newest entry.
  samples_[0] = latest_;
  sampleCount_ = 1;
  oldest_ = 0;
}

void ProgressLine::Update(std::int64_t blocksDone, double now) {
  latest_ = {now, blocksDone};
  const int newest = (oldest_ + sampleCount_ - 1) % kSamples;
  // Redraws closer than half a second apart move only latest_. Twelve stored samples therefore
  // span at least 5.5 s, enough for the recent window.
  if (now - samples_[newest].Seconds < kSampleSeconds) return;
  if (sampleCount_ < kSamples) {
    samples_[(oldest_ + sampleCount_++) % kSamples] = latest_;
  } else {
    samples_[oldest_] = latest_;
    oldest_ = (oldest_ + 1) % kSamples;
  }
}

std::string ProgressLine::Suffix() const {
  if (total_ <= 0 || latest_.Seconds - start_ < kFirstShownSeconds) return "";
  Sample oldest = latest_;
  // Walks from the newest sample back and keeps the last one still inside the window.
  for (int i = sampleCount_ - 1; i >= 0; --i) {
    const Sample& sample = samples_[(oldest_ + i) % kSamples];
    if (sample.Seconds < latest_.Seconds - kRecentSeconds) break;
    oldest = sample;
  }
  const double span = latest_.Seconds - oldest.Seconds;
  const auto done = static_cast<double>(latest_.Done);
  const auto total = static_cast<double>(total_);
  // Rounded down, so 999 of 1000 blocks show 99 % and 100 % appears only when all are done.
  std::string text =
      " · " + std::to_string(static_cast<int>(std::floor(100 * done / total))) + " %";
  // Without progress in the window there is no rate to divide by, so the time left is omitted.
  // With 400 of 1000 blocks done, 100 of them in the last 5 s, the rate is 20 and 30 s remain.
  if (span > 0 && latest_.Done > oldest.Done) {
    const double rate = static_cast<double>(latest_.Done - oldest.Done) / span;
    text += " · noch " + TimeLeftText((total - done) / rate);
  }
  return text;
}

std::string TimeLeftText(double seconds) {
  // The clamp keeps negative, huge or infinite values within what llround can return.
  const auto whole = static_cast<long long>(std::llround(std::clamp(seconds, 0.0, 1e9)));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

}  // namespace durchsatz
