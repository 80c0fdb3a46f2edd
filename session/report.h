#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/duration.h"
#include "session/verify_report.h"

namespace durchsatz {

struct PhaseFigures {
  Duration Elapsed;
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

struct Spread {
  double Min, Median, Max;
};
Spread SpreadOf(std::vector<double> values);

std::vector<double> Rates(const std::vector<RunRecord>& runs, PhaseFigures RunRecord::*phase);

// "Schreiben: min 1.000, Median 2.000, max 3.000 MByte/s"
std::string SpreadLine(const char* phase, const Spread& spread);

// The note that the read phase measured memory rather than the device; empty when it did not.
// `bypassSwitch` names the front end's way past the cache: "--direct", "„Direkt“".
std::string CacheNote(const std::vector<RunRecord>& runs, std::string_view bypassSwitch);

// The German text with the system's reason in brackets, where the reason adds something:
// "Dateizugriff verweigert. (Permission denied)", but "Datei nicht gefunden." alone when the
// system says "Datei nicht gefunden" too.
std::string WithReason(const std::string& text, const std::string& reason);

// "1 Byte", "4.096 Bytes"
std::string ByteCount(std::uint64_t bytes);

}  // namespace durchsatz
