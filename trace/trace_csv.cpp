/*
 * Turns phase traces into CSV text by cutting each phase into intervals and appending one row per
 * interval to a single string.
 */
#include "trace/trace_csv.h"

#include <charconv>

#include "trace/interval_rates.h"

namespace durchsatz {
namespace {

// to_chars, unlike printf, keeps the decimal point in every locale.
void Append(std::string& line, double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  // to_chars writes no terminating zero, so the end pointer it returns bounds the text.
  line.append(text, end);
}

}  // namespace

std::string TraceCsv(const std::vector<PhaseTrace>& phases, double length) {
  std::string csv = "run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n";
  for (const PhaseTrace& phase : phases) {
    // Run and phase are the same in all rows of a phase, so these columns are built once.
    const std::string prefix =
        std::to_string(phase.Run) + (phase.Traced == Phase::Write ? ",write," : ",read,");
    for (const Interval& interval : IntervalsOf(phase.Seconds, length)) {
      csv += prefix;
      Append(csv, interval.Start, 6);
      csv += ',';
      Append(csv, interval.End, 6);
      csv += ',' + std::to_string(interval.Done) + ',';
      Append(csv, interval.Rate, 3);
      csv += '\n';
    }
  }
  return csv;
}

}  // namespace durchsatz
