/*
 * Turns a run's numbers into text for a person: integers as plain decimals, rates with three
 * decimals, elapsed days as a clock time. A rate first becomes a string of 18 or 19 decimal
 * digits, which is then cut, rounded and given its point, so rounding works on characters. Times
 * follow a pattern built from the regional items and kept in one process-wide record. Until
 * LoadRegionalTimeSettings runs, that record holds what an empty set of items yields.
 */
#include "bench/texts.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "bench/clock.h"
#include "bench/integer_text.h"
#include "os/os.h"

namespace durchsatz {
namespace {

std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Scales m down by powers of ten until 1 <= s < 16, the way the rate text has always done it
// (with a 64-bit significand, which x86's long double has), and returns the decimal exponent.
int ScaleDown(long double& s) {
  int k = 0;
  for (;;) {
    const int e = std::ilogb(s);
    // 19728 / 65536 lies just below log10(2), so d does not overshoot: 25000 has e = 14 and d = 4,
    // which leaves 2.5. Up to e = 3 the division gives 0, hence the bound of 16 rather than 10.
    const int d = e * 19728 / 65536;
    if (d == 0) return k;
    k += d;
    s /= std::pow(10.0L, d);
  }
}

// Adds one unit to the last digit of digits, carrying leftwards; true when the carry grew a
// new leading digit.
bool RoundUp(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  // Only nines get here: "999" becomes "1000", one digit longer, so the caller has to move its
  // point or exponent.
  digits.insert(digits.begin(), '1');
  return true;
}

// The first n digits of D, rounded half up on the digit after them, or filled with zeros.
std::string CutDigits(const std::string& d, std::size_t n, bool& carried) {
  carried = false;
  if (d.size() <= n) return d + std::string(n - d.size(), '0');
  std::string digits = d.substr(0, n);
  if (d[n] >= '5') carried = RoundUp(digits);
  return digits;
}

std::string ExponentForm(bool negative, const std::string& d, int k) {
  bool carried = false;
  std::string digits;
  int exponent = k;
  // 18 digits mean one digit before the point; 19 mean a significand of 10 or more, which costs
  // one more power of ten.
  if (d.size() == 18) {
    digits = CutDigits(d, 2, carried);
  } else {
    digits = CutDigits(d, 3, carried).substr(0, carried ? 3 : 2);
    exponent += 1;
  }
  // "99" rounded up is "100": its first two digits still serve, one power of ten higher.
  if (carried) exponent += 1;
  char expDigits[12];
  std::snprintf(expDigits, sizeof expDigits, "%04d", exponent);
  return std::string(negative ? "-" : " ") + digits[0] + "." + digits[1] + "E+" + expDigits;
}

}  // namespace

std::string IntegerText(std::int32_t value) {
  // Room for the longest value, "-2147483648", at 11 characters, so the conversion cannot run out
  // of space.
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string RateText(double rate) {
  if (std::isnan(rate)) return "  Nan";
  if (std::isinf(rate)) return rate > 0 ? " +Inf" : " -Inf";
  // Taken from the sign bit, so a negative rate that rounds to zero still reads "-0.000".
  const bool negative = std::signbit(rate);
  long double s = std::fabs(static_cast<long double>(rate));
  // Values below 10 skip the scaling; zero in particular has no usable binary exponent for
  // ScaleDown.
  const int k = s < 10 ? 0 : ScaleDown(s);
  const auto scaled = static_cast<std::uint64_t>(std::nearbyint(s * 1e17L));
  std::string d = std::to_string(scaled);
  // Below 1 the leading zeros are missing: 0.5 gives 17 digits and needs one "0" in front to read
  // "0.500".
  if (d.size() < 18) d.insert(0, 18 - d.size(), '0');
  if (k > 35) return ExponentForm(negative, d, k);
  // 12 stays unscaled (k = 0) and has 19 digits, 25 becomes 2.5 (k = 1) with 18; both come to two
  // integer digits.
  std::size_t integerDigits = static_cast<std::size_t>(k) + (d.size() == 19 ? 2 : 1);
  bool carried = false;
  const std::string digits = CutDigits(d, integerDigits + 3, carried);
  // 9.9996 is cut to "9999" and rounds to "10000", so the point moves right to give "10.000".
  if (carried) ++integerDigits;
  std::string text = negative ? "-" : "";
  text.append(digits, 0, integerDigits).append(".").append(digits, integerDigits, 3);
  return PadLeft(std::move(text), 5);
}

namespace {

constexpr std::size_t kMaxDesignatorChars = 255;

// A missing item and one that does not read as an integer both count as zero.
bool IsNonZero(const std::optional<std::string>& item) {
  return IntegerFromText(item.value_or("0")).value_or(0) != 0;
}

// A missing or overlong item gives way to the fallback, while an empty one is kept as it is.
std::string Designator(const std::optional<std::string>& item, const char* fallback) {
  if (!item || item->size() > kMaxDesignatorChars) return fallback;
  return *item;
}

// Holds for 0 to 99 only; the callers pass hours below 24 and minutes and seconds below 60.
std::string TwoDigits(std::int64_t value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Built on first use. Loading assigns to this same object, so references handed out earlier show
// the new values.
RegionalTimeSettings& ProcessTimeSettings() {
  static RegionalTimeSettings settings = TimeSettingsFromItems({});
  return settings;
}

}  // namespace

RegionalTimeSettings TimeSettingsFromItems(const os::LocaleTimeItems& items) {
  RegionalTimeSettings settings;
  // The item is read into room for one character, so a longer (or empty) one reads as ":".
  settings.Separator = items.STime && items.STime->size() == 1 ? (*items.STime)[0] : ':';
  settings.AmText = Designator(items.S1159, "am");
  settings.PmText = Designator(items.S2359, "pm");
  const std::string hour = IsNonZero(items.ITLZero) ? "hh" : "h";
  // A 24-hour clock wins outright; the marker's position matters only under a 12-hour one.
  if (IsNonZero(items.ITime)) {
    settings.TimePattern = hour + ":mm:ss";
  } else if (IsNonZero(items.ITimeMarkPosn)) {
    settings.TimePattern = "AMPM " + hour + ":mm:ss";
  } else {
    settings.TimePattern = hour + ":mm:ss AMPM";
  }
  return settings;
}

std::string ElapsedTimeText(double days, const RegionalTimeSettings& settings) {
  // Rounded to whole milliseconds first and then cut to seconds: 8.9996 s shows as 9, 8.999 s as
  // 8.
  const long double ms = std::nearbyint(static_cast<long double>(days) * kMillisecondsPerDay);
  const auto count = static_cast<std::int64_t>(std::fmod(std::fabs(ms), kMillisecondsPerDay));
  const std::int64_t hours = count / 3600000;
  const std::int64_t minutes = count / 60000 % 60;
  const std::int64_t seconds = count % 60000 / 1000;
  const std::string_view pattern = settings.TimePattern;
  const bool twelveHour = pattern.find("AMPM") != std::string_view::npos;
  // Under a 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
  const std::int64_t shownHour = !twelveHour ? hours : hours % 12 == 0 ? 12 : hours % 12;
  std::string text;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::string_view rest = pattern.substr(at);
    // Longer tokens are tested first: with "h" ahead of "hh", a two-letter hour would be printed
    // twice. 0.5625 days under "h:mm:ss AMPM" gives "1:30:00" and the text for afternoon.
    if (rest.starts_with("AMPM")) {
      text += hours < 12 ? settings.AmText : settings.PmText;
      at += 4;
    } else if (rest.starts_with("hh")) {
      text += TwoDigits(shownHour);
      at += 2;
    } else if (rest.starts_with("h")) {
      text += std::to_string(shownHour);
      at += 1;
    } else if (rest.starts_with("mm") || rest.starts_with("ss")) {
      text += TwoDigits(rest[0] == 'm' ? minutes : seconds);
      at += 2;
    } else {
      text += rest[0] == ':' ? settings.Separator : rest[0];
      at += 1;
    }
  }
  return text;
}

std::string ElapsedTimeText(double days) {
  return ElapsedTimeText(days, CurrentRegionalTimeSettings());
}

void LoadRegionalTimeSettings() {
  ProcessTimeSettings() = TimeSettingsFromItems(os::ReadLocaleTimeItems());
}

const RegionalTimeSettings& CurrentRegionalTimeSettings() { return ProcessTimeSettings(); }

}  // namespace durchsatz
