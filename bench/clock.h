#pragma once

#include "os/day_length.h"

namespace durchsatz {

// Days since 30 December 1899, local time, with the time of day as the fraction.
double LocalTimeStamp();
double TimeStamp(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace durchsatz
