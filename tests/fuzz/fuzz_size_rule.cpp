// The size rule accepts a text exactly when it fits the grammar and its value fits 32 bits.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "bench/run.h"

namespace {

// What the text means on its own terms, worked out apart from the code under test.
std::optional<std::int32_t> Expected(const std::string& text) {
  static const std::regex decimal(" *([+-]?)([0-9]+)");
  static const std::regex hexadecimal(" *(\\$|x|X|0x|0X)([0-9A-Fa-f]+)");
  std::smatch match;
  if (std::regex_match(text, match, decimal)) {
    std::string digits = match[2].str();
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 10) return std::nullopt;
    const long long value = std::stoll(digits) * (match[1] == "-" ? -1 : 1);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (std::regex_match(text, match, hexadecimal)) {
    std::string digits = match[2].str();
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 8) return std::nullopt;
    return static_cast<std::int32_t>(std::stoul(digits, nullptr, 16));
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (durchsatz::SizeFromText(text) != Expected(text)) std::abort();
  return 0;
}
