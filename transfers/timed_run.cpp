/*
 * Turns a run's plan into one RunTimedPhase call per shape, all on a single open file.
 * RunTimedPhases creates the file and LayOut fills it; then RunPhase and the Measured callback
 * alternate, with Pause before each phase but the first. The plan's Tick can end the run in
 * between, since nothing here catches what it throws.
 */
#include "transfers/timed_run.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "bench/failures.h"
#include "bench/run.h"
#include "bench/test_file.h"

namespace durchsatz {
namespace {

constexpr std::align_val_t kBufferAlignment{4096};
constexpr int kBetweenPhases = -1;
constexpr double kNoTimeLimit = 1e9;  // seconds, some 30 years: within the clock's 64 bits

// Takes the largest unit that divides evenly, so nothing is rounded: 1048576 gives "1M", 4096
// "4K", 1536 "1536B".
std::string SizeName(std::int64_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + "M";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
  return std::to_string(bytes) + "B";
}

void Tick(const TimedRunPlan& plan, int phase, std::int64_t bytes, double seconds) {
  if (plan.Tick) plan.Tick(phase, bytes, seconds);
}

// Sequential whole blocks with the plain write calls: the file gets its length and every
// block an allocated place on the medium, then goes down to it, so that the first phase
// does not measure the write-back of the lay-out.
void LayOut(const TimedRunPlan& plan, TTestFile& file) {
  struct Release {
    void operator()(std::byte* memory) const { ::operator delete[](memory, kBufferAlignment); }
  };
  const std::unique_ptr<std::byte[], Release> block(
      static_cast<std::byte*>(::operator new[](kBlockBytes, kBufferAlignment)));
  std::memset(block.get(), 0x5A, kBlockBytes);
  const auto start = std::chrono::steady_clock::now();
  // Whole blocks only: a FileBytes that is no multiple of kBlockBytes is rounded up, so the file
  // covers every offset the phases use.
  for (std::int64_t done = 0; done < plan.FileBytes; done += kBlockBytes) {
    TestFileWrite(file, block.get(), kBlockBytes);
    CheckIoError();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    Tick(plan, kBetweenPhases, done + kBlockBytes, seconds.count());
  }
  TestFileSync(file);
  CheckIoError();
}

// Sleeps in slices of 50 ms so that a Tick that throws is noticed soon; the pause may overrun by
// about one slice.
void Pause(const TimedRunPlan& plan) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(plan.PauseSeconds);
  while (std::chrono::steady_clock::now() < end) {
    Tick(plan, kBetweenPhases, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TimedPhaseResult RunPhase(const TimedRunPlan& plan, const TTestFile& file, int index) {
  const TimedPhaseShape& shape = plan.Phases[static_cast<std::size_t>(index)];
  TimedPhasePlan phase;
  phase.File = file.Handle;
  phase.Direct = file.Direct;
  phase.FileBytes = plan.FileBytes;
  phase.BlockBytes = shape.BlockBytes;
  phase.Order = shape.Order;
  phase.QueueDepth = shape.QueueDepth;
  phase.Threads = shape.Threads;
  phase.ReadPercent = shape.ReadPercent;
  phase.Seconds = plan.Seconds;
  if (plan.OncePerBlock) {
    // The same quotient sizes the phase's block order; 1 GiB in 4 KiB blocks makes 262144
    // requests.
    phase.Requests = plan.FileBytes / shape.BlockBytes;
    phase.Seconds = kNoTimeLimit;
  }
  // Each phase gets its own seed, yet the same plan repeats them: 7 gives 7, 8, 9.
  phase.Seed = plan.Seed + static_cast<std::uint64_t>(index);
  phase.Fill = plan.Fill;
  // Left empty without a plan Tick, because RunTimedPhase tests for that.
  if (plan.Tick) {
    phase.Tick = [&plan, index](std::int64_t bytes, double seconds) {
      plan.Tick(index, bytes, seconds);
    };
  }
  return RunTimedPhase(phase);
}

}  // namespace

std::string PhaseName(const TimedPhaseShape& shape) {
  return (shape.Order == Access::Random ? "RND" : "SEQ") + SizeName(shape.BlockBytes) + " Q" +
         std::to_string(shape.QueueDepth) + "T" + std::to_string(shape.Threads);
}

void RunTimedPhases(const TimedRunPlan& plan) {
  TTestFile file;
  file.Direct = plan.Direct;
  const OpenFileGuard guard(file);
  TestFileSetPath(file, plan.Path);
  TestFileCreate(file, 1);
  CheckIoError();
  // Comes before LayOut, so the caller already knows of the file if laying it out fails.
  if (plan.Created) plan.Created();
  LayOut(plan, file);
  for (int index = 0; index < static_cast<int>(plan.Phases.size()); ++index) {
    if (index > 0) Pause(plan);
    const TimedPhaseResult result = RunPhase(plan, file, index);
    if (plan.Measured) plan.Measured(index, result);
  }
  TestFileClose(file);
  CheckIoError();
  TestFileDelete(file);
  CheckIoError();
}

}  // namespace durchsatz
