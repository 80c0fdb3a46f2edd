/*
 * Formats numbers the German way, with all public functions ending in Fixed, which rounds on a
 * scaled integer and then splits it into whole part and fraction. The callers differ only in how
 * they choose the decimals.
 */
#include "bench/german_number.h"

#include <cmath>
#include <cstdint>

namespace durchsatz {
namespace {

std::string Grouped(std::uint64_t whole) {
  std::string digits = std::to_string(whole);
  // Works from the right, so earlier insertions do not shift later positions: 1234567 becomes
  // 1234.567, then 1.234.567.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ".");
  }
  return digits;
}

// Rounded to `decimals` places, with a decimal comma; "-" only before a value that is not 0.
std::string Fixed(double value, int decimals) {
  // Infinity and NaN have no integer form, so a dash replaces them.
  if (!std::isfinite(value)) return "–";
  const double scale = std::pow(10.0, decimals);
  const auto scaled = static_cast<std::uint64_t>(std::llround(std::fabs(value) * scale));
  const auto factor = static_cast<std::uint64_t>(scale);
  std::string text = (value < 0 && scaled != 0 ? "-" : "") + Grouped(scaled / factor);
  if (decimals > 0) {
    std::string fraction = std::to_string(scaled % factor);
    // Restores the zeros lost in the integer: 8.05 with two decimals leaves 5, written as "05".
    text += "," + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return text;
}

}  // namespace

std::string GroupedNumber(double value) { return Fixed(value, 0); }

std::string DecimalNumber(double value, int decimals) { return Fixed(value, decimals); }

std::string RateNumber(double rate) {
  const double size = std::fabs(rate);
  // Chosen before rounding, so 99.96 gives "100,0".
  return Fixed(rate, size >= 100 ? 0 : size >= 10 ? 1 : 2);
}

std::string TickNumber(double value, double step) {
  int decimals = 0;
  // The tolerance absorbs binary rounding errors. A step of 0.25 gives 2.5, then 25, hence two
  // decimals.
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-9) {
    ++decimals;
  }
  return Fixed(value, decimals);
}

}  // namespace durchsatz
