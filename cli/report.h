#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/verify_report.h"

namespace durchsatz {

struct PhaseFigures {
  double Seconds = 0;
  double Rate = 0;  // MiB per second
};

// One complete run as the command line reports it.
struct RunRecord {
  PhaseFigures Write;
  PhaseFigures Read;
  // Share of the file in the page cache as reading began; not known on every system.
  std::optional<double> CachedBeforeRead;
  std::optional<VerifyRecord> Verified;  // with --verify: what the read found
};

// How a test ended early, for the messages and the JSON.
struct FailureRecord {
  std::string ClassName;               // EInOutError, EZeroDivide or EInvalidOp
  std::optional<std::int32_t> IoCode;  // for EInOutError
  std::string Text;                    // as the window's error box shows it
  std::string Reason;                  // the system's own words; empty when it gave none
};

struct Spread {
  double Min, Median, Max;
};
Spread SpreadOf(std::vector<double> values);

std::vector<double> Rates(const std::vector<RunRecord>& runs, PhaseFigures RunRecord::*phase);

// "Schreiben: min 1.000, Median 2.000, max 3.000 MByte/s"
std::string SpreadLine(const char* phase, const Spread& spread);

// The note that the read phase measured memory rather than the device; empty when it did not.
std::string CacheNote(const std::vector<RunRecord>& runs);

}  // namespace durchsatz
