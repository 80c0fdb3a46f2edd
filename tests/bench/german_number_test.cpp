/*
 * Checks the German number formats: periods between thousands, decimal commas, and a number of
 * decimals that depends on the function and the size.
 */
#include "bench/german_number.h"

#include <gtest/gtest.h>

namespace durchsatz {
namespace {

TEST(GermanNumber, GroupsThousandsAndWritesDecimalCommas) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // A rate's decimals follow the value before rounding, so 99.96 becomes "100,0" but 100 stays
  // "100". For ticks the step decides: 500 gives none, 0.5 one, 0.05 two.
  const Case cases[] = {
      {GroupedNumber(0), "0"},
      {GroupedNumber(999), "999"},
      {GroupedNumber(14800), "14.800"},
      {GroupedNumber(1234567.4), "1.234.567"},
      {GroupedNumber(-1500), "-1.500"},
      {RateNumber(2950.4), "2.950"},
      {RateNumber(100), "100"},
      {RateNumber(99.96), "100,0"},
      {RateNumber(48.54), "48,5"},
      {RateNumber(0.754), "0,75"},
      {RateNumber(-0.001), "0,00"},
      {TickNumber(1000, 500), "1.000"},
      {TickNumber(1.5, 0.5), "1,5"},
      {TickNumber(0.4, 0.2), "0,4"},
      {TickNumber(0.05, 0.05), "0,05"},
      {DecimalNumber(8192, 3), "8.192,000"},
      {DecimalNumber(0.0953, 3), "0,095"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace durchsatz
