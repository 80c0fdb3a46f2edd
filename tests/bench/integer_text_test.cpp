/*
 * Feeds one table of texts to both SizeFromText and IntegerFromText and expects the same optional
 * 32-bit result from the two.
 */
#include "bench/integer_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "bench/run.h"

namespace durchsatz {
namespace {

TEST(SizeFromText, AcceptsDecimalAndHexadecimalOnly) {
  constexpr auto kInvalid = std::nullopt;
  struct Case {
    const char* text;
    std::optional<std::int32_t> size;
  };
  // Hexadecimal digits are taken as the 32 bits of a signed number: $FFFFFFFF reads as -1 and
  // $80000000 as the minimum, while $100000000 needs a 33rd bit and gives no value. Leading zeros
  // cost nothing, so a longer run of digits can still fit. The minimum is spelled -2147483647 - 1
  // because the literal 2147483648 does not fit a 32-bit int.
  const Case cases[] = {
      {"200", 200},
      {"0200", 200},
      {"+200", 200},
      {"   200", 200},
      {"$C8", 200},
      {"xc8", 200},
      {"X00C8", 200},
      {"0xC8", 200},
      {"0Xc8", 200},
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"-5", -5},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$000000000FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"0000000000002147483647", 2147483647},
      {"", kInvalid},
      {"   ", kInvalid},
      {"+", kInvalid},
      {"-", kInvalid},
      {"$", kInvalid},
      {"x", kInvalid},
      {"0x", kInvalid},
      {"50 ", kInvalid},
      {"5 0", kInvalid},
      {"- 5", kInvalid},
      {"-$10", kInvalid},
      {"+$10", kInvalid},
      {"1.5", kInvalid},
      {"1e3", kInvalid},
      {"10MB", kInvalid},
      {"0a", kInvalid},
      {"\t5", kInvalid},
      {"$G", kInvalid},
      {"2147483648", kInvalid},
      {"-2147483649", kInvalid},
      {"$100000000", kInvalid},
      {"99999999999999999999", kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SizeFromText(c.text), c.size);
    EXPECT_EQ(IntegerFromText(c.text), c.size);
  }
}

}  // namespace
}  // namespace durchsatz
