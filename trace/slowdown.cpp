#include "trace/slowdown.h"

#include <algorithm>
#include <limits>

#include "bench/german_number.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kFewestBlocks = 20;  // below this a tenth is no reference
constexpr double kShortestSlowSeconds = 1;  // scheduling noise at the end lasts less

// Blocks per second between two completion times; a span the clock did not see is as fast
// as it gets.
double RateOver(std::int64_t blocks, double from, double to) {
  if (to <= from) return std::numeric_limits<double>::infinity();
  return static_cast<double>(blocks) / (to - from);
}

// Whether the block that made `done` blocks complete was slower than `threshold` on its own.
bool SlowBlock(const std::vector<double>& seconds, std::int64_t done, double threshold) {
  const double from = done == 1 ? 0 : seconds[static_cast<std::size_t>(done - 2)];
  return RateOver(1, from, seconds[static_cast<std::size_t>(done - 1)]) < threshold;
}

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::int64_t SmoothingBlocks(std::int64_t blocks) {
  return std::clamp<std::int64_t>(blocks / 500, 4, 1024);
}

std::vector<double> SmoothedRates(const std::vector<double>& seconds, std::int64_t window) {
  std::vector<double> rates;
  const auto count = static_cast<std::int64_t>(seconds.size());
  for (std::int64_t done = window; done <= count; ++done) {
    const double from = done == window ? 0 : seconds[static_cast<std::size_t>(done - window - 1)];
    rates.push_back(RateOver(window, from, seconds[static_cast<std::size_t>(done - 1)]));
  }
  return rates;
}

std::optional<Slowdown> FindSlowdown(const std::vector<double>& seconds) {
  const auto blocks = static_cast<std::int64_t>(seconds.size());
  if (blocks < kFewestBlocks) return std::nullopt;
  const std::int64_t window = SmoothingBlocks(blocks);
  const std::vector<double> rates = SmoothedRates(seconds, window);  // rates[i]: window + i done
  const auto tenth = static_cast<std::size_t>(std::max<std::int64_t>(blocks / 10 - window + 1, 1));
  const double threshold =
      Median(std::vector<double>(rates.begin(), rates.begin() + std::min(tenth, rates.size()))) / 2;
  const auto lastFast =
      std::find_if(rates.rbegin(), rates.rend(), [&](double rate) { return rate >= threshold; });
  if (lastFast == rates.rbegin()) return std::nullopt;
  std::int64_t position = window + (rates.rend() - lastFast - 1);
  // The last fast window may end with the first slow blocks; they belong after the fall.
  for (std::int64_t back = 1; back < window && SlowBlock(seconds, position, threshold); ++back) {
    --position;
  }
  const double fellAt = seconds[static_cast<std::size_t>(position - 1)];
  const std::int64_t slowBlocks = blocks - position;
  if (slowBlocks < std::max(2 * window, blocks / 100) ||
      seconds.back() - fellAt < kShortestSlowSeconds) {
    return std::nullopt;
  }
  const double after = RateOver(slowBlocks, fellAt, seconds.back());
  if (!(after < threshold)) return std::nullopt;
  return Slowdown{position, RateOver(position, 0, fellAt), after};
}

std::string SlowdownLine(Phase phase, const Slowdown& slowdown) {
  return std::string(phase == Phase::Write ? "Schreibrate" : "Leserate") + " fällt nach " +
         GroupedNumber(static_cast<double>(slowdown.Position)) + " MByte von " +
         RateNumber(slowdown.RateBefore) + " auf " + RateNumber(slowdown.RateAfter) + " MByte/s";
}

}  // namespace durchsatz
