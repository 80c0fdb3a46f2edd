#pragma once

namespace durchsatz {

// Time stamps count days; durations are shown and divided in seconds.
inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kMillisecondsPerDay = kSecondsPerDay * 1000;

// Days since 30 December 1899, local time, with the time of day as the fraction.
double LocalTimeStamp();
double TimeStamp(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace durchsatz
