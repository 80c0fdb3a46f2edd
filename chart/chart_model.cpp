#include "chart/chart_model.h"

#include <algorithm>
#include <cmath>

#include "bench/german_number.h"
#include "chart/chart_series.h"
#include "trace/slowdown.h"

namespace durchsatz {
namespace {

// About one span every 2.5 % of a phase's clock: enough to show where a rate changes, few
// enough that each span holds many of a queue's bunched completions.
constexpr int kSpans = 40;
constexpr int kXParts = 8;
constexpr int kYParts = 6;
// Room above the highest line, so that the labels find a place that covers no data.
constexpr double kHeadroom = 1.2;

ChartAxis AxisTo(double largest, int parts) {
  ChartAxis axis;
  const double step = TickStep(largest, parts);
  axis.Max = std::ceil(largest / step) * step;
  // Counted, not summed, so that 0,1 + 0,2 never misses the last tick by a rounding.
  const auto ticks = static_cast<int>(std::lround(axis.Max / step));
  for (int i = 0; i <= ticks; ++i) {
    axis.Ticks.push_back({step * i, TickNumber(step * i, step)});
  }
  return axis;
}

// The phase's result, or while it runs its blocks so far over their time.
std::optional<double> PhaseRate(const std::vector<double>& seconds,
                                const std::optional<double>& result) {
  if (result) return result;
  if (seconds.empty() || !(seconds.back() > 0)) return std::nullopt;
  return static_cast<double>(seconds.size()) / seconds.back();
}

}  // namespace

bool ChartModel::Empty() const {
  return std::all_of(Series.begin(), Series.end(),
                     [](const ChartSeries& series) { return series.Points.empty(); });
}

double TickStep(double range, int parts) {
  if (!(range > 0)) return 1;
  const double raw = range / parts;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / decade;
  return decade * (scaled <= 1 ? 1 : scaled <= 2 ? 2 : scaled <= 5 ? 5 : 10);
}

const char* SeriesName(Phase phase) { return phase == Phase::Write ? "Schreiben" : "Lesen"; }

ChartModel BuildChart(const std::vector<double>& writeSeconds,
                      const std::vector<double>& readSeconds, std::int64_t plannedBlocks,
                      const PhaseRates& results) {
  ChartModel chart;
  double xMax = std::max<double>(1, static_cast<double>(plannedBlocks));
  double yMax = 1;
  for (const auto* seconds : {&writeSeconds, &readSeconds}) {
    const Phase phase = seconds == &writeSeconds ? Phase::Write : Phase::Read;
    ChartSeries series{phase, SeriesPoints(*seconds, kSpans)};
    for (const ChartPoint& point : series.Points) yMax = std::max(yMax, point.Rate * kHeadroom);
    xMax = std::max(xMax, static_cast<double>(seconds->size()));
    if (const auto rate =
            PhaseRate(*seconds, phase == Phase::Write ? results.Write : results.Read)) {
      chart.Rates.push_back(
          {phase, *rate, std::string(SeriesName(phase)) + ": " + RateNumber(*rate) + " MByte/s"});
      yMax = std::max(yMax, *rate * kHeadroom);
    }
    chart.Series.push_back(std::move(series));
    if (const auto slowdown = FindSlowdown(*seconds)) {
      chart.Marks.push_back({phase, static_cast<double>(slowdown->Position), slowdown->RateAfter,
                             SlowdownLine(phase, *slowdown)});
    }
  }
  chart.X = AxisTo(xMax, kXParts);
  chart.Y = AxisTo(yMax, kYParts);
  return chart;
}

}  // namespace durchsatz
