#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/duration.h"
#include "bench/stop_token.h"
#include "os/os.h"
#include "transfers/block_order.h"
#include "transfers/latency_histogram.h"

namespace durchsatz {

// One file of a test, open and laid out at its full length.
struct PhaseFile {
  os::FileHandle Handle{};
  std::int64_t Bytes = 0;
};

// The blocks of a phase over the files: each file holds as many whole ones as fit into it,
// and they are numbered on across the files, first to last.
std::int64_t BlocksIn(const std::vector<PhaseFile>& files, std::int64_t blockBytes);

// One phase that runs for a time rather than once over the file, on files already laid out:
// Threads workers, each with its own engine and QueueDepth requests of BlockBytes in flight,
// at blocks from one shared BlockOrder over all the files (BlocksIn), so that a test that one
// file cannot hold is one test, in random order as in sequential.
struct TimedPhasePlan {
  std::vector<PhaseFile> Files;  // usually one; more where one file may not grow large enough
  bool Direct = false;           // the files were opened past the cache
  std::int64_t BlockBytes = 4096;
  Access Order = Access::Random;
  int QueueDepth = 1;
  int Threads = 1;
  int ReadPercent = 100;  // share of reads; 0 writes only, 100 reads only
  double Seconds = 5;
  // When not 0, the phase ends after this many requests instead (and Seconds only limits
  // it): once over the file is one request per block.
  std::int64_t Requests = 0;
  std::uint64_t Seed = 1;
  // About ten times a second on the calling thread: the bytes done so far and the seconds
  // since the start. What it throws ends the phase, the workers' requests ended first.
  std::function<void(std::int64_t bytesDone, double seconds)> Tick;
  // Before block `block` is written from `data`; empty: the buffers' fixed noise is written.
  std::function<void(std::int64_t block, std::span<std::byte> data)> Fill;
  // Read by every worker at each completed request: a stop requested cancels what is in
  // flight and ends the phase early; its figures then count for nothing. None: the phase
  // runs its time.
  const StopToken* Stop = nullptr;
};

struct TimedPhaseResult {
  // From the start to the completion of the last request of any worker, or to the deadline
  // where the phase ran its whole time: requests still in flight then are not counted.
  Duration Elapsed;
  std::int64_t Reads = 0;
  std::int64_t Writes = 0;
  std::int64_t Bytes = 0;
  LatencyHistogram Latency;    // submission to completion of every request
  double CpuSeconds = 0;       // the process's processor time over the phase, user and system
  std::string Engine;          // "sync", "io_uring", "threads", "iocp"
  std::string FallbackReason;  // why the system's best engine was refused; empty when it runs

  double MibPerSecond() const;
  double Iops() const;
};

// Runs the phase; a failed request ends it with EInOutError carrying the system's code (101
// for a short write, 100 for a short read) once every worker's requests have ended.
TimedPhaseResult RunTimedPhase(const TimedPhasePlan& plan);

}  // namespace durchsatz
