#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bench/clock.h"
#include "bench/run.h"

namespace durchsatz {

// What the command line adds to each block; empty functions cost nothing.
struct BlockHooks {
  // Before block `block` is written: fills `buffer` (one whole block, the slot's own) and
  // returns it, or returns one block of memory of its own, which it hands out again only
  // OwnBlocks blocks later; the run submits that later block once this one's write has
  // completed. Empty: the buffer holds zeros.
  std::function<std::span<std::byte>(std::int64_t block, std::span<std::byte> buffer)> Fill;
  std::int64_t OwnBlocks = 0;  // the blocks of Fill's own memory; 0 when it fills the buffer
  // After block `block` has been read into `data`, before the slot is used again.
  std::function<void(std::int64_t block, std::span<const std::byte> data)> Check;
  // After each completed block of a phase, in completion order: how many blocks of the
  // phase are done and the seconds since the phase's start stamp (the run's own clock).
  std::function<void(Phase phase, std::int64_t blocksDone, double seconds)> Completed;
};

// The engine that moves a run's blocks, told once per run before the write phase starts.
struct EngineChoice {
  std::string Name;            // "sync", "io_uring", "threads", "iocp"
  std::string FallbackReason;  // why the system's best engine was refused; empty when it runs
};

struct TransferPlan {
  std::string Path;
  std::int64_t Blocks = 0;
  int QueueDepth = 1;   // requests in flight, 1 to kMaxQueueDepth
  bool Sync = false;    // flush inside the write phase's timed span, as RunOptions
  bool Direct = false;  // bypass the page cache in both phases
  // Between the phases, outside the timed spans: flush the file and drop its cached pages,
  // so that the read comes from the medium.
  bool ReadFromMedium = false;
  // Told once ReadFromMedium's flush is done: true when the read goes past the cache (the
  // system drops no single file's pages, or Direct), false when the pages were dropped.
  std::function<void(bool readBypassesCache)> MediumReached;
  BlockHooks Hooks;
  std::function<void()> Created;                            // as RunOptions
  std::function<void(const std::string& path)> BeforeRead;  // as RunOptions
  std::function<void(const PhaseResult& result)> Measured;  // as RunOptions
  std::function<void(const EngineChoice& engine)> EngineChosen;
};

inline constexpr int kMaxQueueDepth = 256;

// The command line's run beside the window's: the same two phases over whole blocks at
// offsets block × kBlockBytes, the same texts and failures, with QueueDepth requests in
// flight. The status lines count completed blocks. A failed request ends the run with
// EInOutError carrying the system's code (101 for a short write, 100 for a short read) once
// the other requests have ended; the file stays where the run stopped, closed.
void RunTransfers(Display& display, const TransferPlan& plan,
                  const std::function<double()>& timeStamp = LocalTimeStamp);

}  // namespace durchsatz
