/*
 * Formats measured figures and reasons as German report text. Rates picks one phase out of the
 * runs, SpreadOf reduces it to minimum, median and maximum, and SpreadLine puts that into words.
 * CacheNote and WithReason add text only where it tells the reader something new.
 */
#include "session/report.h"

#include <algorithm>
#include <cstdio>

#include "bench/german_number.h"
#include "bench/texts.h"

namespace durchsatz {
namespace {

constexpr double kMostlyCached = 0.5;

std::string Trimmed(std::string text) {
  // For a text of blanks alone, or an empty one, the search gives npos and erase clears it all.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// A text as compared for sameness: without the closing period and blanks, letters of the
// Latin alphabet in lower case.
std::string Folded(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string WithReason(const std::string& text, const std::string& reason) {
  const std::string folded = Folded(reason);
  if (folded.empty() || Folded(text).find(folded) != std::string::npos) return text;
  return text + " (" + reason + ")";
}

std::string ByteCount(std::uint64_t bytes) {
  return GroupedNumber(static_cast<double>(bytes)) + (bytes == 1 ? " Byte" : " Bytes");
}

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count has no middle value, so the two around it are averaged: 1, 2, 4 and 9 give 3.
  // The list must not be empty, as its ends are read unconditionally.
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::vector<double> Rates(const std::vector<RunRecord>& runs, PhaseFigures RunRecord::*phase) {
  std::vector<double> rates;
  for (const RunRecord& run : runs) rates.push_back((run.*phase).Rate);
  return rates;
}

std::string SpreadLine(const char* phase, const Spread& spread) {
  return std::string(phase) + ": min " + Trimmed(RateText(spread.Min)) + ", Median " +
         Trimmed(RateText(spread.Median)) + ", max " + Trimmed(RateText(spread.Max)) + " MByte/s";
}

std::string CacheNote(const std::vector<RunRecord>& runs, std::string_view bypassSwitch) {
  double cached = 0;
  // The highest share of all runs decides, and a run whose share is unknown counts as 0. A maximum
  // of exactly 0.5 gives no note yet.
  for (const RunRecord& run : runs) cached = std::max(cached, run.CachedBeforeRead.value_or(0));
  if (cached <= kMostlyCached) return "";
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.0f", cached * 100);
  return std::string("Hinweis: Beim Lesen lagen ") + percent +
         " % der Testdatei im Seitencache; die Leserate zeigt daher die Geschwindigkeit des "
         "Arbeitsspeichers, nicht die des Datenträgers. " +
         std::string(bypassSwitch) + " umgeht den Seitencache.";
}

}  // namespace durchsatz
