#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

#include "os/day_length.h"

namespace durchsatz {

// A span of time, or a stamp as the time since a clock's own origin. Held in whole
// nanoseconds, as the steady clock counts, so that the difference of two stamps is exact
// however long the clock has run; a clock that counts days converts here, once, and days come
// out only for the texts that show a duration as a time of day.
class Duration {
 public:
  constexpr Duration() = default;

  static constexpr Duration FromNanoseconds(std::int64_t nanoseconds) {
    return Duration(nanoseconds);
  }
  static Duration FromSeconds(double seconds) { return Duration(std::llround(seconds * 1e9)); }
  static Duration FromDays(double days) {
    return Duration(std::llround(days * (kSecondsPerDay * 1e9)));
  }

  constexpr std::int64_t Nanoseconds() const { return nanoseconds_; }
  constexpr double Seconds() const { return static_cast<double>(nanoseconds_) / 1e9; }
  constexpr double Days() const {
    return static_cast<double>(nanoseconds_) / (kSecondsPerDay * 1e9);
  }

  friend constexpr Duration operator+(Duration a, Duration b) {
    return Duration(a.nanoseconds_ + b.nanoseconds_);
  }
  friend constexpr Duration operator-(Duration a, Duration b) {
    return Duration(a.nanoseconds_ - b.nanoseconds_);
  }
  constexpr auto operator<=>(const Duration&) const = default;

 private:
  explicit constexpr Duration(std::int64_t nanoseconds) : nanoseconds_(nanoseconds) {}

  std::int64_t nanoseconds_ = 0;
};

}  // namespace durchsatz
