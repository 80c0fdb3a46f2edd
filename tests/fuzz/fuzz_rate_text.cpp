// A rate text has three decimals after a point and at least five characters, or is one of the
// fixed texts or the exponent form; in the fixed form it reads back as the rate, rounded.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "bench/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double rate;
  std::memcpy(&rate, data, sizeof rate);
  const std::string text = durchsatz::RateText(rate);
  if (std::isnan(rate)) return text == "  Nan" ? 0 : (std::abort(), 0);
  if (std::isinf(rate)) return text == (rate > 0 ? " +Inf" : " -Inf") ? 0 : (std::abort(), 0);
  static const std::regex fixed("-?[0-9]+\\.[0-9]{3}");
  static const std::regex exponent("[ -][0-9]\\.[0-9]E\\+[0-9]{4}");
  if (std::fabs(rate) >= std::ldexp(1.0, 120)) {
    if (!std::regex_match(text, exponent)) std::abort();
    return 0;
  }
  if (text.size() < 5 || !std::regex_match(text, fixed)) std::abort();
  if (std::signbit(rate) != (text[0] == '-')) std::abort();
  // Up to 17 significant digits are the rate's own; past them the text is allowed to differ.
  const double back = std::strtod(text.c_str(), nullptr);
  if (std::fabs(back - rate) > 0.0005 + std::fabs(rate) * 1e-15) std::abort();
  return 0;
}
