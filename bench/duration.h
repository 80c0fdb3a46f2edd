#pragma once

#include <compare>
#include <cstdint>

#include "os/day_length.h"

namespace durchsatz {

// A phase's measured time. Held in seconds, as durations are shown and divided; a clock that
// counts days or nanoseconds converts here, once, so that every report computes alike.
class Duration {
 public:
  constexpr Duration() = default;

  static constexpr Duration FromSeconds(double seconds) { return Duration(seconds); }
  static constexpr Duration FromDays(double days) { return Duration(days * kSecondsPerDay); }
  static constexpr Duration FromNanoseconds(std::uint64_t nanoseconds) {
    return Duration(static_cast<double>(nanoseconds) / 1e9);
  }

  constexpr double Seconds() const { return seconds_; }
  // For the texts that show a duration as a time of day.
  constexpr double Days() const { return seconds_ / kSecondsPerDay; }

  constexpr auto operator<=>(const Duration&) const = default;

 private:
  explicit constexpr Duration(double seconds) : seconds_(seconds) {}

  double seconds_ = 0;
};

}  // namespace durchsatz
