#include "trace/slowdown.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bench/german_number.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kFewestBlocks = 20;  // fewer make no levels worth naming
constexpr double kFallen = 0.75;            // a quarter down
constexpr double kDeeperFall = 0.5;         // of the rate kept by a fall named before
// Two stretches whose rates differ by less are one level: noise and a wobble of a few percent
// stay inside a level, while every fall by a quarter still parts two levels.
constexpr double kOtherLevel = 1.15;
// Of the phase's blocks: as long a fall that recovers must last, and as long the stretch over
// which each level is measured.
constexpr double kLongStretch = 0.2;
constexpr double kShortestSlowSeconds = 1;  // scheduling noise lasts less
// A block that completes within this share of the mean step around it after the one before
// belongs to the same bunch: a queue hands over its completions microseconds apart, while
// blocks at a steady rate, however fast, are about one mean step apart.
constexpr double kBunchedStep = 0.25;
constexpr std::size_t kStepsAround = 256;        // each way; no queue hands over more at once
constexpr std::int64_t kStretchesPerPhase = 50;  // at most: a level is no shorter
constexpr std::int64_t kShortestLevel = 4;       // blocks, so that one slow block is none
// A burst back at the old rate breaks a fall when it is this share of the phase long, as long
// as a span of the curve at most; a medium paced by a timer catches up in shorter ones.
constexpr std::int64_t kBurstsPerPhase = 20;

// A corner of the curve of blocks done over time.
struct CurvePoint {
  double Seconds;
  std::int64_t Done;
};

// The mean step between blocks around the step after block `i`.
double MeanStepAround(const std::vector<double>& seconds, std::size_t i) {
  const std::size_t first = i > kStepsAround ? i - kStepsAround : 0;
  const std::size_t last = std::min(i + 1 + kStepsAround, seconds.size() - 1);
  return (seconds[last] - seconds[first]) / static_cast<double>(last - first);
}

// The curve from the phase's start, one point for each bunch's last block: between two such
// points the rate is exact however many blocks a queue hands over at once. A run of close
// blocks longer than any queue is a burst between stalls, and keeps its points.
std::vector<CurvePoint> Curve(const std::vector<double>& seconds) {
  std::vector<CurvePoint> curve{{0, 0}};
  std::size_t bunchStart = 0;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const bool bunchGoesOn = seconds[i] <= 0 || (i + 1 < seconds.size() &&
                                                 seconds[i + 1] - seconds[i] <=
                                                     kBunchedStep * MeanStepAround(seconds, i));
    if (bunchGoesOn) continue;
    if (i - bunchStart >= kStepsAround) {
      for (std::size_t inBurst = bunchStart; inBurst < i; ++inBurst) {
        curve.push_back({seconds[inBurst], static_cast<std::int64_t>(inBurst + 1)});
      }
    }
    curve.push_back({seconds[i], static_cast<std::int64_t>(i + 1)});
    bunchStart = i + 1;
  }
  return curve;
}

double RateBetween(const CurvePoint& from, const CurvePoint& to) {
  return static_cast<double>(to.Done - from.Done) / (to.Seconds - from.Seconds);
}

// Cuts the curve into stretches of one level each, top down: a stretch is parted where two
// constant rates explain its blocks' times best (the bend of the curve) when both parts are
// long enough and their rates are two levels. Adds the inner cuts, unsorted.
class Stretches {
 public:
  Stretches(const std::vector<CurvePoint>& curve, std::int64_t shortest)
      : curve_(curve), shortest_(shortest) {}

  void Cut(std::size_t from, std::size_t to, std::vector<std::size_t>& cuts) const {
    const std::size_t at = Bend(from, to);
    if (at == from) return;
    const double before = RateBetween(curve_[from], curve_[at]);
    const double after = RateBetween(curve_[at], curve_[to]);
    if (std::max(before, after) < kOtherLevel * std::min(before, after)) return;
    cuts.push_back(at);
    Cut(from, at, cuts);
    Cut(at, to, cuts);
  }

 private:
  // The point between `from` and `to`, at least the shortest stretch from each, where a rate
  // of its own on each side fits the times most likely (blocks arriving at a steady rate);
  // `from` when there is none. The farthest point from the chord would be no good: where the
  // rate after a bend lies near the mean, the distance hardly changes past the bend.
  std::size_t Bend(std::size_t from, std::size_t to) const {
    std::size_t bend = from;
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t at = from + 1; at < to; ++at) {
      if (curve_[at].Done - curve_[from].Done < shortest_) continue;
      if (curve_[to].Done - curve_[at].Done < shortest_) break;
      const double fit = Fit(curve_[from], curve_[at]) + Fit(curve_[at], curve_[to]);
      if (fit > best) {
        best = fit;
        bend = at;
      }
    }
    return bend;
  }

  // How likely one steady rate makes the blocks between two points, up to terms that are the
  // same for every cut.
  static double Fit(const CurvePoint& from, const CurvePoint& to) {
    const auto blocks = static_cast<double>(to.Done - from.Done);
    return blocks * std::log(RateBetween(from, to));
  }

  const std::vector<CurvePoint>& curve_;
  std::int64_t shortest_;  // blocks
};

// The points where the curve's level changes, from its start to its end.
std::vector<std::size_t> LevelEnds(const std::vector<CurvePoint>& curve, std::int64_t shortest) {
  std::vector<std::size_t> ends{0, curve.size() - 1};
  Stretches(curve, shortest).Cut(0, curve.size() - 1, ends);
  std::sort(ends.begin(), ends.end());
  return ends;
}

// Whether no part of the curve between two points, `window` blocks long, runs faster than
// `rate`: a stall just before the end, or stalls between bursts at the old rate, make a low
// level on the whole without being a fall.
bool SlowThroughout(const std::vector<CurvePoint>& curve, std::size_t from, std::size_t to,
                    std::int64_t window, double rate) {
  std::size_t end = from;
  for (std::size_t start = from; start < to; ++start) {
    while (end < to && curve[end].Done - curve[start].Done < window) ++end;
    if (curve[end].Done - curve[start].Done < window) return true;
    if (RateBetween(curve[start], curve[end]) > rate) return false;
  }
  return true;
}

}  // namespace

std::optional<Slowdown> FindSlowdown(const std::vector<double>& seconds) {
  const auto blocks = static_cast<std::int64_t>(seconds.size());
  if (blocks < kFewestBlocks || !(seconds.back() > 0)) return std::nullopt;
  const std::vector<CurvePoint> curve = Curve(seconds);
  const std::int64_t shortest = std::max(blocks / kStretchesPerPhase, kShortestLevel);
  const std::vector<std::size_t> ends = LevelEnds(curve, shortest);
  const auto level = [&](std::size_t i) { return RateBetween(curve[ends[i]], curve[ends[i + 1]]); };
  // The first lasting fall is named, unless a later one is at least twice as deep: a fast
  // start that sags by a third would otherwise hide the medium's real fall behind it.
  std::optional<Slowdown> named;
  for (std::size_t i = 0; i + 2 < ends.size(); ++i) {
    const CurvePoint& fell = curve[ends[i + 1]];
    const double fallen = kFallen * level(i);
    // The end of a burst above a level the phase had before is no fall.
    if (level(i + 1) > fallen || level(i + 1) > kFallen * RateBetween(curve[0], fell)) continue;
    std::size_t recovered = i + 1;
    while (recovered + 1 < ends.size() && level(recovered) <= fallen) ++recovered;
    const CurvePoint& slowEnd = curve[ends[recovered]];
    const std::int64_t slowBlocks = slowEnd.Done - fell.Done;
    // Short stretches next to the fall (a stall, a burst between stalls) are not yet the
    // levels the curve shows: each level is measured over a long stretch of its own kind.
    const auto longStretch = static_cast<std::int64_t>(kLongStretch * static_cast<double>(blocks));
    std::size_t afterEnd = i + 2;
    while (afterEnd < recovered && curve[ends[afterEnd]].Done - fell.Done < longStretch) {
      ++afterEnd;
    }
    const double after = RateBetween(fell, curve[ends[afterEnd]]);
    std::size_t beforeStart = i;
    while (beforeStart > 0 && fell.Done - curve[ends[beforeStart]].Done < longStretch &&
           kFallen * level(beforeStart - 1) > after) {
      --beforeStart;
    }
    const double before = RateBetween(curve[ends[beforeStart]], fell);
    const bool lasting =
        recovered + 1 == ends.size() ||
        static_cast<double>(slowBlocks) >= kLongStretch * static_cast<double>(blocks);
    if (lasting && after <= kFallen * before &&
        slowEnd.Seconds - fell.Seconds >= kShortestSlowSeconds &&
        SlowThroughout(curve, ends[i + 1], ends[recovered],
                       std::min(blocks / kBurstsPerPhase, slowBlocks / 2), fallen)) {
      if (!named || after / before <= kDeeperFall * named->RateAfter / named->RateBefore) {
        named = Slowdown{fell.Done, before, after};
      }
    }
  }
  return named;
}

std::string SlowdownLine(Phase phase, const Slowdown& slowdown) {
  return std::string(phase == Phase::Write ? "Schreibrate" : "Leserate") + " fällt nach " +
         GroupedNumber(static_cast<double>(slowdown.Position)) + " MByte von " +
         RateNumber(slowdown.RateBefore) + " auf " + RateNumber(slowdown.RateAfter) + " MByte/s";
}

}  // namespace durchsatz
