/*
 * Parses a number without exceptions or locale: IntegerFromText strips blanks and picks the base
 * by prefix, and the helpers refuse the whole text at the first bad character or overflow.
 */
#include "bench/integer_text.h"

#include <cstdint>

namespace durchsatz {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> HexValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros do not count towards the eight digits, so $0000000001 is still 1.
    if (value != 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);  // the bit pattern, so $FFFFFFFF is -1
}

std::optional<std::int32_t> DecimalValue(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The negative range reaches one further, so -2147483648 is accepted and 2147483648 is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checking after every digit also keeps the 64-bit magnitude from overflowing on long input.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<std::int32_t> IntegerFromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    // A matched prefix is final: "$" alone gives no number. A sign before it, as in "-$10", leads
    // to DecimalValue, which refuses the "$".
    if (text.starts_with(prefix)) return HexValue(text.substr(prefix.size()));
  }
  return DecimalValue(text);
}

}  // namespace durchsatz
