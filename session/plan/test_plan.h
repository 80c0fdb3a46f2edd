#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "os/os.h"

namespace durchsatz {

// A setting's bounds, both included, and what a plan holds when nothing is said.
template <typename Number>
struct Limit {
  Number Least;
  Number Most;
  Number Default;
};

// Every limit of a plan, in one place: the option rows and their help, the windows' fields
// and the checks all read them.
inline constexpr Limit<std::int32_t> kSizeLimit{1, std::numeric_limits<std::int32_t>::max(),
                                                200};  // blocks, the window's default
inline constexpr Limit<int> kRunsLimit{1, 10000, 1};
inline constexpr Limit<int> kQueueLimit{1, 256, 1};
inline constexpr Limit<double> kIntervalLimit{0.05, 3600, 0.5};                          // seconds
inline constexpr Limit<std::int64_t> kBlockLimit{512, std::int64_t{64} << 20, 1048576};  // bytes
inline constexpr Limit<int> kThreadsLimit{1, 64, 1};
inline constexpr Limit<double> kSecondsLimit{0.1, 3600, 5};  // each time-based phase
// Between the profile's phases, so that one phase's backlog does not bleed into the next.
inline constexpr Limit<double> kPauseLimit{0, 60, 1};  // seconds
// The reads' share in percent. The command line's mixed phase runs only when asked for; where a
// window offers one, it starts at the default.
inline constexpr Limit<int> kMixLimit{0, 100, 70};
// The profile's test file in blocks where GRÖSSE says nothing.
inline constexpr std::int32_t kProfileBlocks = 1024;
// The window's profile's test file in blocks: a file too small for the deepest queue's blocks at
// one end, at the other what a user waits for in a window.
inline constexpr Limit<std::int32_t> kProfileSizeLimit{64, 65536, kProfileBlocks};
// The profile's passes: its table shows each cell's median (or best) of them.
inline constexpr Limit<int> kProfileRunsLimit{1, 9, 3};
// The rows a user sets for the profile in a window; a mixed row may stand beside them.
inline constexpr int kMostOwnProfileRows = 8;
// Every worker holds a block per request in flight; beyond this the call is refused rather
// than the system's memory run out in the middle of a phase.
inline constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 30;
// A "frei" run leaves 1 % of the file system to other programs, never more than this.
inline constexpr std::int64_t kFreeSpaceReserveCapBytes = std::int64_t{1} << 30;

// A figure one row of the time-based phases or of the profile must reach: "RND4K Q1T1=8000".
struct RowThreshold {
  std::string Row;  // the row's name as the phases name themselves
  double Value = 0;
};

// What a script demands of the run: a shortfall ends it with its own exit code. MByte/s for
// the run once over the file (the median with --runs) and for each time-based phase or
// profile row that no threshold of its own names; IOPS and p99 in µs per row.
struct Thresholds {
  std::optional<double> MinWriteMib;
  std::optional<double> MinReadMib;
  std::vector<RowThreshold> MinIops;
  std::vector<RowThreshold> MaxLatencyMicros;
  bool Any() const {
    return MinWriteMib || MinReadMib || !MinIops.empty() || !MaxLatencyMicros.empty();
  }
};

// What a run does: the test file, its size, the phases and their settings, the outputs.
// The command line parses it from its call, the extended window fills it from its fields.
struct TestPlan {
  std::string Path;
  std::string SizeText = std::to_string(kSizeLimit.Default);  // as typed; read to at least 1
  std::int32_t Size = kSizeLimit.Default;                     // blocks
  bool Sync = false;
  bool Direct = false;
  bool Json = false;
  bool RunsGiven = false;
  int Runs = kRunsLimit.Default;
  bool Overwrite = false;  // DATEI may be a file that holds data
  // --queue: requests in flight in both phases; 1 is the window's run, one block at a time.
  int QueueDepth = kQueueLimit.Default;
  // The rate over the run: a trace file, a picture, and the trace's interval in seconds.
  std::string TracePath;
  std::string PlotPath;
  double IntervalSeconds = kIntervalLimit.Default;
  bool IntervalGiven = false;

  // --data, --verify and the size "frei": whether the medium keeps what it is given.
  bool RandomData = false;       // --data random: the sector pattern instead of zeros
  bool ZeroDataAsked = false;    // --data zero, which --verify cannot do with
  bool Verify = false;           // --verify: the read phase checks every sector; implies RandomData
  bool SizeIsFreeSpace = false;  // GRÖSSE "frei": Size is taken from the free space at the start
  bool SizeGiven = false;        // GRÖSSE stands in the call

  // Time-based phases: --access, --block, --threads, --seconds, --mix and --profile.
  bool RandomAccess = false;
  std::int64_t BlockBytes = kBlockLimit.Default;
  bool BlockGiven = false;
  int Threads = kThreadsLimit.Default;
  double Seconds = kSecondsLimit.Default;  // each phase
  bool SecondsGiven = false;
  int MixReadPercent = -1;  // -1: no mixed phase
  bool Profile = false;
  // The profile bypasses the cache unless --cache asks to measure through it; it runs the rows
  // of a preset (a word of ProfilePresets()) Runs times and shows their median or best.
  bool CacheAsked = false;
  std::string Preset = "standard";
  bool PresetGiven = false;
  bool Best = false;

  Thresholds Demands;          // --min-write, --min-read, --min-iops, --max-latency
  std::string PrometheusPath;  // --prometheus: the run's metrics for node_exporter

  // Not from the call: what the check before the run let the test take over at DATEI
  // (TestFileCheck), so that the open refuses whatever has come there since.
  os::Takeover Existing;
};

}  // namespace durchsatz
