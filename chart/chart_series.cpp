#include "chart/chart_series.h"

#include <algorithm>
#include <cstdint>

namespace durchsatz {
namespace {

// Blocks in one of the finer rates: one block alone would make the band as wide as the
// clock's resolution and a queue's bunched completions.
constexpr std::int64_t kFineBlocks = 4;

double SecondsAt(const std::vector<double>& seconds, std::int64_t done) {
  return done == 0 ? 0 : seconds[static_cast<std::size_t>(done - 1)];
}

// The slowest and fastest rate over runs of kFineBlocks within blocks [from, to).
void Band(const std::vector<double>& seconds, std::int64_t from, std::int64_t to,
          ChartPoint& point) {
  point.Low = point.High = point.Rate;
  for (std::int64_t start = from; start < to; start += kFineBlocks) {
    const std::int64_t end = std::min(start + kFineBlocks, to);
    const double span = SecondsAt(seconds, end) - SecondsAt(seconds, start);
    if (end - start < kFineBlocks || !(span > 0)) continue;
    const double rate = static_cast<double>(end - start) / span;
    point.Low = std::min(point.Low, rate);
    point.High = std::max(point.High, rate);
  }
}

}  // namespace

std::vector<ChartPoint> SeriesPoints(const std::vector<double>& seconds, int spans) {
  std::vector<ChartPoint> series;
  const auto blocks = static_cast<std::int64_t>(seconds.size());
  if (blocks == 0 || spans < 1 || !(seconds.back() > 0)) return series;
  const double spanSeconds = seconds.back() / spans;
  const std::int64_t spanBlocks = std::max<std::int64_t>(2 * kFineBlocks, 2 * blocks / spans);
  std::int64_t doneBefore = 0;
  for (std::int64_t done = 1; done <= blocks; ++done) {
    const double start = SecondsAt(seconds, doneBefore);
    const double end = SecondsAt(seconds, done);
    const bool full = end - start >= spanSeconds || done - doneBefore >= spanBlocks;
    if (!(end > start) || (!full && done < blocks)) continue;
    ChartPoint point{static_cast<double>(doneBefore + done) / 2,
                     static_cast<double>(done - doneBefore) / (end - start), 0, 0};
    Band(seconds, doneBefore, done, point);
    series.push_back(point);
    doneBefore = done;
  }
  return series;
}

}  // namespace durchsatz
