/*
 * Reads the threshold options of the command line and checks them against the rows the call will
 * measure. The Take functions parse one option's text each and write to `into` only on success.
 * Because a row can be judged only once the whole plan is known, CheckDemandRows runs later and
 * compares the stored names with those from MeasuredRows. Errors travel as German sentences, with
 * an empty string for success.
 */
#include "session/plan/threshold_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "session/plan/access_options.h"
#include "session/plan/profile_presets.h"

namespace durchsatz {
namespace {

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// A finite number above 0 that fills the whole text, with "," or "." before its decimals.
std::optional<double> PositiveNumber(std::string_view text) {
  std::string number(text);
  // from_chars knows only the point as decimal sign, whatever the locale. A text with both signs
  // fails below: "1.000,5" becomes "1.000.5", where parsing stops before the end.
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return {};
  // from_chars takes "inf" and "nan" as numbers too, hence the check for a finite value.
  if (!std::isfinite(value) || value <= 0) return {};
  return value;
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "rnd4k  q1t1 " names the row "RND4K Q1T1": a script's author should not trip on case or
// on spaces.
std::string RowKey(std::string_view row) {
  std::string key;
  for (const char c : row) {
    if (c == ' ' || c == '\t') {
      // A run of blanks becomes one space, and none is written at the start; the one that may be
      // left at the end goes after the loop.
      if (!key.empty() && key.back() != ' ') key += ' ';
    } else {
      key += Folded(c);
    }
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::string ListText(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " und " : ", ";
    text += words[i];
  }
  return text;
}

// Reports the first demand that fails and stops there. Without demands the result is empty even
// when no rows are measured.
std::string RowError(const char* option, const std::vector<RowThreshold>& demands,
                     const std::vector<std::string>& rows) {
  for (const RowThreshold& demand : demands) {
    if (rows.empty()) {
      return Quoted(option) +
             " gilt nur für zeitbasierte Phasen und das Profil (mit „--access“, „--block“, "
             "„--threads“, „--seconds“, „--mix“ oder „--profile“).";
    }
    if (std::find(rows.begin(), rows.end(), demand.Row) == rows.end()) {
      return Quoted(option) + " nennt die Zeile " + Quoted(demand.Row) +
             ", die dieser Aufruf nicht misst; er misst " + ListText(rows) + ".";
    }
  }
  return "";
}

}  // namespace

std::string TakeRateDemand(std::optional<double>& into, std::string_view option,
                           std::string_view text) {
  const std::optional<double> rate = PositiveNumber(text);
  if (!rate) {
    return "Die Option " + Quoted(option) + " erwartet eine Rate in MByte/s größer als 0, nicht " +
           Quoted(text) + ".";
  }
  into = *rate;
  return "";
}

std::string TakeRowDemand(std::vector<RowThreshold>& into, std::string_view option,
                          std::string_view text) {
  // The last "=" splits, so the number never contains one; without any, the row stays empty and
  // the same error covers both cases.
  const std::size_t equals = text.rfind('=');
  const std::string row = equals == std::string_view::npos ? "" : RowKey(text.substr(0, equals));
  if (row.empty()) {
    return "Die Option " + Quoted(option) +
           " erwartet ZEILE=N, etwa „RND4K Q1T1=" + (option == "--max-latency" ? "500" : "8000") +
           "“, nicht " + Quoted(text) + ".";
  }
  const std::string_view number = text.substr(equals + 1);
  const std::optional<double> value = PositiveNumber(number);
  if (!value) {
    return "Die Option " + Quoted(option) + " erwartet nach " + Quoted(row + "=") +
           " eine Zahl größer als 0, nicht " + Quoted(number) + ".";
  }
  // Demands add up: a row named twice is held twice, whereas TakeRateDemand overwrites the earlier
  // rate.
  into.push_back({row, *value});
  return "";
}

std::vector<std::string> MeasuredRows(const TestPlan& plan) {
  std::vector<std::string> rows;
  // Both branches name rows through ProfileRowName, and RowError compares exactly, so those names
  // must match the form RowKey produces.
  if (plan.Profile) {
    for (const ProfileRowShape& row : PresetNamed(plan.Preset).Rows) {
      rows.push_back(ProfileRowName(row));
    }
  } else if (WantsTimedPhases(plan)) {
    rows.push_back(
        ProfileRowName({plan.RandomAccess, plan.BlockBytes, plan.QueueDepth, plan.Threads}));
  }
  return rows;
}

std::string CheckDemandRows(const TestPlan& plan) {
  const std::vector<std::string> rows = MeasuredRows(plan);
  if (std::string error = RowError("--min-iops", plan.Demands.MinIops, rows); !error.empty()) {
    return error;
  }
  return RowError("--max-latency", plan.Demands.MaxLatencyMicros, rows);
}

}  // namespace durchsatz
