#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "transfers/drive_profile.h"
#include "transfers/timed_run.h"

namespace durchsatz {

// One measured time-based phase as the command line reports it.
struct TimedPhaseRecord {
  std::string Name;  // "RND4K Q32T1"
  TimedPhaseShape Shape;
  TimedPhaseResult Result;
  bool InProfile = false;
};

// "Lesen", "Schreiben", "Gemischt (70 % Lesen)"
std::string TransferWord(int readPercent);

// "RND4K Q32T1 Lesen: 412,3 MByte/s · 105.548 IOPS · Latenz µs Mittel 302 · p99 1.150"
std::string TimedPhaseLine(const TimedPhaseRecord& record);

// The profile as a table: Test, then MByte/s, IOPS and p99 in µs for reading and writing; a
// row not measured (the run failed or was stopped before it) shows "–".
std::vector<std::string> ProfileTableLines(const std::vector<ProfileRow>& rows);

// The note that the file fits into memory, so that without --direct the page cache may serve
// the requests; empty when it does not fit or the memory is unknown.
std::string PageCacheNote(std::int64_t fileBytes, std::int64_t memoryBytes);

// The JSON of each phase: access, block_bytes, queue_depth, threads, mix_read_percent, seconds,
// mib_per_s, iops, latency_us and the requests; "name" in every one.
nlohmann::ordered_json TimedPhasesJson(const std::vector<TimedPhaseRecord>& records,
                                       bool inProfile);

}  // namespace durchsatz
