#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/test_file.h"
#include "os/os.h"
#include "transfers/timed_phase.h"

namespace durchsatz {

// What one time-based phase does; the run adds the file, the time and the seed.
struct TimedPhaseShape {
  Access Order = Access::Random;
  std::int64_t BlockBytes = 4096;
  int QueueDepth = 1;
  int Threads = 1;
  int ReadPercent = 100;  // 0 writes only, 100 reads only, between: a mixed phase
};

// "RND4K Q32T1", "SEQ1M Q8T1": how drive reviews name a row.
std::string PhaseName(const TimedPhaseShape& shape);

struct TimedRunPlan {
  std::string Path;
  std::int64_t FileBytes = 0;  // laid out in whole blocks of kBlockBytes
  // As TransferPlan's: where one file may not hold FileBytes, the test lays out further files
  // beside the first (transfers/file_pieces.h) and every phase runs over all of them.
  std::optional<std::int64_t> LargestFileBytes;
  bool OverwriteAllowed = false;
  bool Direct = false;
  double Seconds = 5;         // each phase
  bool OncePerBlock = false;  // each phase ends after one request per block, not after Seconds
  double PauseSeconds = 0;    // between phases, so that one phase's backlog does not bleed over
  std::uint64_t Seed = 1;
  std::vector<TimedPhaseShape> Phases;
  // Each file the run has made, first to last, as soon as it is there: from then on it is the
  // run's to remove (MadeFiles).
  std::function<void(const MadeFile& file)> FileCreated;
  os::Takeover Existing;  // what the first file's create may take over, as RunOptions
  // As TimedPhasePlan::Tick, with the phase's index; also called while the file is laid out
  // and between phases (index -1), so that the progress goes on there too.
  std::function<void(int phase, std::int64_t bytesDone, double seconds)> Tick;
  std::function<void(int phase, const TimedPhaseResult& result)> Measured;
  // Before a block is written in any phase; empty: fixed noise.
  std::function<void(std::int64_t block, std::span<std::byte> data)> Fill;
  // Read during the lay-out, in each phase and in the pauses: a stop requested ends the run
  // there, the files closed and left for the caller to remove, the stopped phase not measured.
  const StopToken* Stop = nullptr;
};

// Creates the test file, lays it out at its whole length (not timed: random writes into a
// file that grows would measure the file system's allocation), runs the phases on it one
// after another and deletes it. Where one file cannot hold the test, the lay-out goes on in
// further files as the run once over the file does (LayOutFiles), and the phases' blocks are
// numbered across them; a limit below a phase's block ends the run with EInOutError 223 that
// names it, before any file is made where the limit is known. A failure ends the run with
// EInOutError; the files are closed and stay where the run stopped, for the caller to remove.
// A stop (plan.Stop) ends it early in the same way, and it returns false.
bool RunTimedPhases(const TimedRunPlan& plan);

}  // namespace durchsatz
