#pragma once

#include <functional>
#include <utility>

#include "bench/duration.h"

namespace durchsatz {

// One phase's span on its run's clock: the start stamp, taken as its first request may go, and
// the end stamp, taken once its last has come back. The queued and the time-based phases
// measure through it, whatever their clock counts.
class PhaseSpan {
 public:
  using Clock = std::function<Duration()>;  // the time since the clock's own origin

  // Takes the start stamp from the clock.
  explicit PhaseSpan(Clock clock) : clock_(std::move(clock)), start_(clock_()), end_(start_) {}
  // Where the phase's start was read before, on the same clock.
  PhaseSpan(Clock clock, Duration start) : clock_(std::move(clock)), start_(start), end_(start) {}

  Duration Start() const { return start_; }
  // Reads the clock.
  Duration SinceStart() const { return clock_() - start_; }

  // Takes the end stamp from the clock.
  void EndNow() { end_ = clock_(); }
  // Where the phase ended at a stamp already read: its last completion, or its deadline.
  void EndAt(Duration stamp) { end_ = stamp; }
  Duration Elapsed() const { return end_ - start_; }

 private:
  Clock clock_;
  Duration start_;
  Duration end_;
};

// The steady clock of the system layer.
Duration SteadyTime();

}  // namespace durchsatz
