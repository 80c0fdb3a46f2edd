#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transfers/sector_check.h"

namespace durchsatz {

// What the read phase of one verifying run found, and how it reached the medium.
struct VerifyRecord {
  SectorTally Tally;
  bool CacheBypassed = false;  // read past the cache; otherwise its pages had been dropped
  // The share of the file still in the page cache as reading began, after the drop; a file
  // system that keeps its data in memory (tmpfs) or ignores the request leaves it there.
  std::optional<double> CachedAfterDrop;
};

// "bypassed", "dropped", or "kept" when the drop left pages in the cache, for the JSON.
const char* CacheWord(const VerifyRecord& record);

// The lines that follow a verifying run's two result lines: one for a sound medium, else the
// MByte of each state, where the first damage lies and what it means.
std::vector<std::string> VerifyLines(const VerifyRecord& record);

// "12.500" for 12.5 MByte: three decimals after a point, as the rates.
std::string MByteText(std::int64_t bytes);

}  // namespace durchsatz
