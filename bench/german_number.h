#pragma once

#include <string>

namespace durchsatz {

// Whole numbers as a German reader writes them: 14800 → "14.800".
std::string GroupedNumber(double value);

// A figure with a fixed number of decimals, grouped and with a decimal comma: "8.192,000".
std::string DecimalNumber(double value, int decimals);

// A rate in German figures with as many decimals as tell something: "2.950", "48,5", "0,75".
std::string RateNumber(double rate);

// A tick value of a 1-2-5 scale, as few decimals as its step needs: "0,5", "1.000".
std::string TickNumber(double value, double step);

}  // namespace durchsatz
