// An elapsed-time text always renders its pattern: the hour, two-digit minutes and seconds,
// the separator and the designator where the pattern has them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "bench/texts.h"

namespace {

// Puts a backslash before each character special to a regex, so a separator of "." matches only a
// point, not any character.
std::string Escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Eight bytes for the days, one for the pattern and one for the separator; what follows,
  // possibly nothing, becomes the designators.
  if (size < sizeof(double) + 2) return 0;
  double days;
  std::memcpy(&days, data, sizeof days);
  if (!std::isfinite(days) || std::fabs(days) >= 4294967296.0) return 0;
  static const char* const patterns[] = {"h:mm:ss",       "hh:mm:ss",     "h:mm:ss AMPM",
                                         "hh:mm:ss AMPM", "AMPM h:mm:ss", "AMPM hh:mm:ss"};
  const std::string pattern = patterns[data[8] % 6];
  const char separator = static_cast<char>(data[9]);
  const std::string rest(reinterpret_cast<const char*>(data) + 10, size - 10);
  // An odd length gives pm the extra byte: five bytes split into two and three.
  const std::string am = rest.substr(0, rest.size() / 2);
  const std::string pm = rest.substr(rest.size() / 2);
  const std::string text = durchsatz::ElapsedTimeText(days, {pattern, separator, am, pm});

  const bool twelve = pattern.find("AMPM") != std::string::npos;
  // A twelve-hour clock runs from 1 to 12 and has no hour 0; the other runs from 0 to 23. With
  // "hh" a single digit does not match.
  const std::string hour = pattern.find("hh") != std::string::npos
                               ? (twelve ? "(0[1-9]|1[0-2])" : "([01][0-9]|2[0-3])")
                               : (twelve ? "([1-9]|1[0-2])" : "([0-9]|1[0-9]|2[0-3])");
  const std::string sep = Escaped(std::string(1, separator));
  std::string clock = hour + sep + "[0-5][0-9]" + sep + "[0-5][0-9]";
  // If both designators are empty the group matches nothing, but the space beside it is still
  // required.
  const std::string designator = "(" + Escaped(am) + "|" + Escaped(pm) + ")";
  if (twelve)
    clock = pattern.starts_with("AMPM") ? designator + " " + clock : clock + " " + designator;
  // The whole text must match, so a stray character at either end aborts too.
  if (!std::regex_match(text, std::regex(clock))) std::abort();
  return 0;
}
