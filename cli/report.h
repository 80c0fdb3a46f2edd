#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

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
  std::string WriteLine;
  std::string ReadLine;
};

struct Spread {
  double Min, Median, Max;
};
Spread SpreadOf(std::vector<double> values);

// "Schreiben: min 1.000, Median 2.000, max 3.000 MByte/s"
std::string SpreadLine(const char* phase, const Spread& spread);

struct Placement {
  std::string FileSystem;
  std::string Device;
};

std::string JsonReport(const CliOptions& options, std::int32_t size, const Placement& placement,
                       const std::vector<RunRecord>& runs);

}  // namespace durchsatz
