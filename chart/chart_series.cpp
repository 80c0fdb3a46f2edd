#include "chart/chart_series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace durchsatz {
namespace {

// Finer rates in a span: enough for a spread, each still long enough to hold a queue's or the
// read-ahead's bunch together with the wait that follows it.
constexpr int kFinerRates = 8;
constexpr std::int64_t kFewestSpanBlocks = 8;
constexpr double kBandLow = 0.1, kBandHigh = 0.9;  // shares of the finer rates below the band

double SecondsAt(const std::vector<double>& seconds, std::int64_t done) {
  return done == 0 ? 0 : seconds[static_cast<std::size_t>(done - 1)];
}

// The rates over pieces of at least `pieceSeconds` within blocks [from, to), in order.
std::vector<double> FinerRates(const std::vector<double>& seconds, std::int64_t from,
                               std::int64_t to, double pieceSeconds) {
  std::vector<double> rates;
  std::int64_t doneBefore = from;
  for (std::int64_t done = from + 1; done <= to; ++done) {
    const double span = SecondsAt(seconds, done) - SecondsAt(seconds, doneBefore);
    if (span < pieceSeconds || !(span > 0)) continue;
    rates.push_back(static_cast<double>(done - doneBefore) / span);
    doneBefore = done;
  }
  return rates;
}

// The value below which `share` of the sorted `values` lie, between neighbours.
double Quantile(const std::vector<double>& values, double share) {
  const double at = share * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

void Band(const std::vector<double>& seconds, std::int64_t from, std::int64_t to,
          double spanSeconds, ChartPoint& point) {
  std::vector<double> rates = FinerRates(seconds, from, to, spanSeconds / kFinerRates);
  point.Low = point.High = point.Rate;
  if (rates.size() < 2) return;
  std::sort(rates.begin(), rates.end());
  point.Low = std::min(point.Rate, Quantile(rates, kBandLow));
  point.High = std::max(point.Rate, Quantile(rates, kBandHigh));
}

}  // namespace

std::vector<ChartPoint> SeriesPoints(const std::vector<double>& seconds, int spans) {
  std::vector<ChartPoint> series;
  const auto blocks = static_cast<std::int64_t>(seconds.size());
  if (blocks == 0 || spans < 1 || !(seconds.back() > 0)) return series;
  const double spanSeconds = seconds.back() / spans;
  const std::int64_t spanBlocks = std::max<std::int64_t>(kFewestSpanBlocks, 2 * blocks / spans);
  std::vector<std::int64_t> ends;  // blocks done at the end of each span
  std::int64_t doneBefore = 0;
  for (std::int64_t done = 1; done <= blocks; ++done) {
    const double start = SecondsAt(seconds, doneBefore);
    // A span closes before the block that would take it past its share: that block's time is
    // mostly the wait for its bunch, which belongs with the bunch, not before it.
    const bool full = done == blocks || SecondsAt(seconds, done + 1) - start > spanSeconds ||
                      done - doneBefore >= spanBlocks;
    if (!full || !(SecondsAt(seconds, done) > start)) continue;
    ends.push_back(done);
    doneBefore = done;
  }
  // What is left after the last whole span is too short to stand alone: a few last blocks
  // would make a spike of their own.
  if (ends.size() >= 2 &&
      SecondsAt(seconds, ends.back()) - SecondsAt(seconds, ends.end()[-2]) < spanSeconds / 2) {
    ends.erase(ends.end() - 2);
  }
  doneBefore = 0;
  for (const std::int64_t done : ends) {
    const double start = SecondsAt(seconds, doneBefore), end = SecondsAt(seconds, done);
    ChartPoint point{static_cast<double>(doneBefore + done) / 2,
                     static_cast<double>(done - doneBefore) / (end - start), 0, 0};
    Band(seconds, doneBefore, done, end - start, point);
    series.push_back(point);
    doneBefore = done;
  }
  return series;
}

}  // namespace durchsatz
