#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"

namespace durchsatz {

// Plain decimal, no grouping, whatever the regional settings say.
std::string IntegerText(std::int32_t value);

// Fixed point with three decimals after a ".", at least 5 characters wide.
std::string RateText(double rate);

struct RegionalTimeSettings {
  std::string TimePattern;  // one of the six patterns, e.g. "h:mm:ss AMPM"
  char Separator;           // stands in for each ":" of the pattern
  std::string AmText;       // hours 0 to 11 under a 12-hour clock
  std::string PmText;       // hours 12 to 23
};

RegionalTimeSettings TimeSettingsFromItems(const os::LocaleTimeItems& items);

// The time of day that an elapsed time in days denotes (whole days and the sign are dropped).
std::string ElapsedTimeText(double days, const RegionalTimeSettings& settings);
std::string ElapsedTimeText(double days);  // under the process-wide settings

// Reads the user's regional time settings again and replaces the process-wide record.
void LoadRegionalTimeSettings();
const RegionalTimeSettings& CurrentRegionalTimeSettings();

}  // namespace durchsatz
