/*
 * Turns the figures of finished runs into text: one line with minimum, median and maximum for
 * people, and one JSON object for programs. Both rest on SpreadOf, which JsonReport feeds with the
 * rates that Rates picks out of the runs. The JSON is put together by hand from small helpers that
 * each return a complete value, so the callers add only keys, commas and brackets.
 */
#include "cli/report.h"

#include <algorithm>
#include <cstdio>

#include "bench/texts.h"

namespace durchsatz {
namespace {

// Removes leading spaces only, so that a padded number can stand in running text. A text of
// nothing but spaces becomes empty, since erase then gets npos as its count.
std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Numbers in JSON: shortest round-trip form, never the locale's decimal comma.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A missing value becomes the bare JSON word null, not a quoted string.
std::string Number(const std::optional<double>& value) { return value ? Number(*value) : "null"; }

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

std::string PhaseJson(const PhaseFigures& phase) {
  return "{\"seconds\": " + Number(phase.Seconds) + ", \"mib_per_s\": " + Number(phase.Rate) + "}";
}

std::string SpreadJson(const Spread& spread) {
  return "{\"min\": " + Number(spread.Min) + ", \"median\": " + Number(spread.Median) +
         ", \"max\": " + Number(spread.Max) + "}";
}

// The member pointer selects the phase, so one function serves Write and Read. The rates keep the
// order of the runs.
std::vector<double> Rates(const std::vector<RunRecord>& runs, PhaseFigures RunRecord::*phase) {
  std::vector<double> rates;
  for (const RunRecord& run : runs) rates.push_back((run.*phase).Rate);
  return rates;
}

}  // namespace

// Needs at least one value: with none, front() is undefined and n / 2 - 1 wraps around. The vector
// is taken by value because it gets sorted. For 3, 1, 2 the median is the middle value 2; for 1,
// 2, 3, 10 it is (2 + 3) / 2 = 2.5.
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::string SpreadLine(const char* phase, const Spread& spread) {
  return std::string(phase) + ": min " + Trimmed(RateText(spread.Min)) + ", Median " +
         Trimmed(RateText(spread.Median)) + ", max " + Trimmed(RateText(spread.Max)) + " MByte/s";
}

// Needs at least one run, as SpreadOf does. The size is passed separately because options.Size is
// 0 when the user asked for the free space.
std::string JsonReport(const CliOptions& options, std::int32_t size, const Placement& placement,
                       const std::vector<RunRecord>& runs) {
  std::string json = "{\"mode\": {\"sync\": " + std::string(options.Sync ? "true" : "false") +
                     ", \"direct\": " + (options.Direct ? "true" : "false") + "}";
  json += ", \"size_mib\": " + std::to_string(size);
  json += ", \"file_system\": " + Quoted(placement.FileSystem);
  json += ", \"device\": " + Quoted(placement.Device);
  json += ", \"runs\": [";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) json += ", ";
    json += "{\"write\": " + PhaseJson(runs[i].Write) + ", \"read\": " + PhaseJson(runs[i].Read) +
            ", \"cached_before_read\": " + Number(runs[i].CachedBeforeRead) + "}";
  }
  json += "], \"write\": " + SpreadJson(SpreadOf(Rates(runs, &RunRecord::Write)));
  json += ", \"read\": " + SpreadJson(SpreadOf(Rates(runs, &RunRecord::Read))) + "}";
  return json;
}

}  // namespace durchsatz
