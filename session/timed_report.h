#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/plan/test_plan.h"
#include "transfers/drive_profile.h"
#include "transfers/timed_run.h"

namespace durchsatz {

// One measured time-based phase as the command line reports it.
struct TimedPhaseRecord {
  std::string Name;  // "RND4K Q32T1"
  TimedPhaseShape Shape;
  TimedPhaseResult Result;
  bool InProfile = false;
  int Row = 0;   // in the profile: its row, from 1
  int Pass = 0;  // in the profile: its pass, from 1
};

// "Lesen", "Schreiben", "Gemischt (70 % Lesen)"
std::string TransferWord(int readPercent);

// "RND4K Q32T1 Lesen: 412,3 MByte/s · 105.548 IOPS · Latenz µs Mittel 302 · p99 1.150"
std::string TimedPhaseLine(const TimedPhaseRecord& record);

// What a cell of the profile's table shows of its passes.
struct ProfileCell {
  double MibPerSecond = 0;
  double Iops = 0;
  double P99Micros = 0;
  double MeanMicros = 0;
};

// Latencies below 10 µs (a page cache, a RAM disk) with one decimal, so that they do not all
// read "0" or "3".
std::string MicrosText(double micros);

// The text with spaces before or after it to `width` columns of a monospaced text; a longer
// text stays as it is.
std::string PaddedLeft(const std::string& text, std::size_t width);
std::string PaddedRight(const std::string& text, std::size_t width);

// The values' median, or with `best` the highest where higher is better, else the lowest.
double MedianOrBest(const std::vector<double>& values, bool best, bool higherIsBetter);

// Each figure's median over the passes, or with `best` its best (the highest rate and IOPS, the
// lowest latency); nothing where no pass was measured.
std::optional<ProfileCell> CellOf(const std::vector<TimedPhaseResult>& passes, bool best);

// The lines above the table: the preset, the passes, the time per phase, the file, whether the
// cache was bypassed, and what MByte/s means here, wrapped to a console's width.
std::vector<std::string> ProfileHeadLines(const TestPlan& plan);

// The profile as a table: Test, then MByte/s, IOPS and p99 in µs for reading and writing; a
// row not measured (the run failed or was stopped before it) shows "–".
std::vector<std::string> ProfileTableLines(const std::vector<ProfileRow>& rows, bool best);

// The note that the file fits into memory, so that `whenCached` ("ohne --direct") the page
// cache may serve the requests; empty when it does not fit or the memory is unknown.
std::string PageCacheNote(std::int64_t fileBytes, std::int64_t memoryBytes,
                          std::string_view whenCached = "ohne --direct");

// The JSON of each phase: name, kind ("read", "write" or "mix"), in the profile its row and
// pass, access, block_bytes, queue_depth, threads, mix_read_percent, seconds, mib_per_s, iops,
// latency_us and the requests.
nlohmann::ordered_json TimedPhasesJson(const std::vector<TimedPhaseRecord>& records,
                                       bool inProfile);

// The profile's table as the text shows it: each row's name and its cells, null where none.
nlohmann::ordered_json ProfileTableJson(const std::vector<ProfileRow>& rows, bool best);

}  // namespace durchsatz
