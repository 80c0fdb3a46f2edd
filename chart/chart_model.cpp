#include "chart/chart_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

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
// Fewer for dates: a date with its time is twice as long as a position's number.
constexpr int kDateParts = 5;
// Room above the highest line, so that the labels find a place that covers no data.
constexpr double kHeadroom = 1.2;

// Max is rounded up to a whole number of steps, so the last tick sits at the axis end: 200 in 8
// parts gives a step of 50 and ticks from 0 to 200.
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

// The largest rate a curve reaches, its band's top included.
double Highest(const std::vector<ChartPoint>& points) {
  double highest = 0;
  for (const ChartPoint& point : points) highest = std::max({highest, point.Rate, point.High});
  return highest;
}

// Days since 1 January 1970 at the local date and time, the day's part as a fraction.
double DayNumber(const DatedRate& rate) {
  using namespace std::chrono;
  const year_month_day date{year(rate.Date.Year), month(static_cast<unsigned>(rate.Date.Month)),
                            day(static_cast<unsigned>(rate.Date.Day))};
  const double seconds = rate.Time.Hour * 3600.0 + rate.Time.Minute * 60.0 + rate.Time.Second;
  return static_cast<double>(sys_days(date).time_since_epoch().count()) + seconds / 86400;
}

// "02.01.2027", with the time of day where the ticks fall within a day.
std::string DateLabel(double dayNumber, bool withTime) {
  using namespace std::chrono;
  const double whole = std::floor(dayNumber + 1e-9);
  const year_month_day date{sys_days(days(static_cast<int>(whole)))};
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  if (!withTime) return text;
  const auto minutes = static_cast<int>(std::lround((dayNumber - whole) * 1440)) % 1440;
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d", minutes / 60, minutes % 60);
  return text + std::string(time);
}

// Steps in days that a calendar reads well: hours, days, weeks, their multiples, years.
constexpr std::array<double, 14> kDateSteps = {
    1.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24, 1, 2, 7, 14, 28, 56, 91, 182, 364, 728};

// The smallest step that cuts the dates' range into at most `parts`, whole days once they span
// one, weeks starting on Mondays; the axis reaches a step past either end, so that no dot sits
// on its edge.
ChartAxis DateAxis(double first, double last, int parts) {
  const double range = last - first;
  double step = kDateSteps.back();
  for (const double candidate : kDateSteps) {
    if ((range < 1 || candidate >= 1) && range / candidate <= parts) {
      step = candidate;
      break;
    }
  }
  const double monday = step >= 7 ? 4 : 0;  // 5 January 1970 was a Monday
  ChartAxis axis;
  axis.Min = std::floor((first - monday) / step) * step + monday;
  // A date on a tick, within the sums' rounding, lies on the edge.
  const double edge = step * 1e-6;
  if (axis.Min > first - edge) axis.Min -= step;
  axis.Max = std::ceil((last - monday) / step) * step + monday;
  if (axis.Max < last + edge) axis.Max += step;
  const auto ticks = static_cast<int>(std::lround((axis.Max - axis.Min) / step));
  for (int i = 0; i <= ticks; ++i) {
    const double at = axis.Min + step * i;
    axis.Ticks.push_back({at, DateLabel(at, step < 1)});
  }
  return axis;
}

}  // namespace

std::uint32_t PhaseColour(Phase phase) { return phase == Phase::Write ? 0x1f5fbf : 0xe07000; }

std::uint32_t RunColour(std::size_t run) {
  // Apart in hue and lightness, so that they stay apart for most who see colours weakly.
  constexpr std::array<std::uint32_t, 6> kRunColours = {0x1f5fbf, 0xe07000, 0x2a9d3a,
                                                        0x8e44ad, 0x6b4f1d, 0xc8407a};
  return kRunColours[run % kRunColours.size()];
}

// BuildChart adds a series for a phase even without points, so the points are what counts.
bool ChartModel::Empty() const {
  return std::all_of(Series.begin(), Series.end(),
                     [](const ChartSeries& series) { return series.Points.empty(); });
}

double TickStep(double range, int parts) {
  // Written so that NaN is caught along with zero and negative ranges, before the logarithm.
  if (!(range > 0)) return 1;
  const double raw = range / parts;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / decade;
  // Rounding up keeps the pieces to about `parts` at most: 200 / 8 = 25 scales to 2.5 and becomes
  // 5 × 10.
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
    ChartSeries series{.Traced = phase, .Points = SeriesPoints(*seconds, kSpans)};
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

ChartModel BuildRunsChart(const std::vector<RunCurves>& runs) {
  ChartModel chart;
  double xMax = 1, yMax = 1;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    const RunCurves& curves = runs[run];
    for (const Phase phase : {Phase::Write, Phase::Read}) {
      const std::vector<ChartPoint>& points = phase == Phase::Write ? curves.Write : curves.Read;
      if (points.empty()) continue;
      xMax = std::max({xMax, curves.SizeMiB, points.back().Position});
      yMax = std::max(yMax, Highest(points) * kHeadroom);
      chart.Series.push_back({.Traced = phase,
                              .Points = points,
                              .Name = curves.Name + " · " + SeriesName(phase),
                              .Colour = RunColour(run),
                              .Dashed = phase == Phase::Read});
    }
  }
  chart.X = AxisTo(xMax, kXParts);
  chart.Y = AxisTo(yMax, kYParts);
  return chart;
}

ChartModel BuildDatedChart(const std::vector<DatedRate>& rates, const std::string& name) {
  ChartModel chart;
  chart.XTitle = kChartDateTitle;
  ChartSeries series{
      .Traced = Phase::Read, .Points = {}, .Name = name, .Colour = RunColour(0), .Dots = true};
  double yMax = 1;
  for (const DatedRate& rate : rates) {
    series.Points.push_back({DayNumber(rate), rate.Rate, rate.Rate, rate.Rate});
    yMax = std::max(yMax, rate.Rate * kHeadroom);
  }
  std::sort(series.Points.begin(), series.Points.end(),
            [](const ChartPoint& a, const ChartPoint& b) { return a.Position < b.Position; });
  const double first = series.Points.empty() ? 0 : series.Points.front().Position;
  const double last = series.Points.empty() ? 1 : series.Points.back().Position;
  chart.X = DateAxis(first, last, kDateParts);
  chart.Y = AxisTo(yMax, kYParts);
  chart.Series.push_back(std::move(series));
  return chart;
}

}  // namespace durchsatz
