#include "transfers/timed_run.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include "bench/failures.h"
#include "bench/phase_span.h"
#include "bench/run.h"
#include "bench/test_file.h"
#include "transfers/aligned_blocks.h"
#include "transfers/transfer_run.h"

namespace durchsatz {
namespace {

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

// Each file must take the largest request of any phase, or no number of files would serve.
std::int64_t LargestRequestBytes(const TimedRunPlan& plan) {
  std::int64_t largest = kBlockBytes;
  for (const TimedPhaseShape& shape : plan.Phases) largest = std::max(largest, shape.BlockBytes);
  return largest;
}

// The one block of 0x5A bytes that every block of the lay-out is written from.
AlignedBlocks FilledBlock() {
  AlignedBlocks block(1, kBlockBytes);
  block.FillWith(std::byte{0x5A});
  return block;
}

// Sequential whole blocks, one request at a time, as the run once over the file writes them:
// each file gets its length and every block an allocated place on the medium, then goes down
// to it, so that the first phase does not measure the write-back of the lay-out. Where a file
// stops growing, the next one takes the rest, as there.
std::vector<WrittenPiece> LayOut(const TimedRunPlan& plan, TTestFile& last) {
  const AlignedBlocks filled = FilledBlock();
  TransferPlan layOut;
  layOut.Path = plan.Path;
  layOut.Blocks = (plan.FileBytes + kBlockBytes - 1) / kBlockBytes;
  layOut.Sync = true;
  layOut.Direct = plan.Direct;
  layOut.LargestFileBytes = plan.LargestFileBytes;
  layOut.OverwriteAllowed = plan.OverwriteAllowed;
  layOut.LargestRequestBytes = LargestRequestBytes(plan);
  layOut.Hooks.Fill = [&filled](std::int64_t, std::span<std::byte>) { return filled[0]; };
  layOut.Hooks.OwnBlocks = 1;
  layOut.Hooks.Completed = [&plan](Phase, std::int64_t blocksDone, double seconds) {
    Tick(plan, kBetweenPhases, blocksDone * kBlockBytes, seconds);
  };
  layOut.FileCreated = plan.FileCreated;
  layOut.Existing = plan.Existing;
  layOut.Stop = plan.Stop;
  return LayOutFiles(layOut, last, SteadyTime);
}

// The test's files, laid out and open for the phases; whatever is still open when the object
// goes is closed, also after a failure, and the files stay for the caller to remove.
class OpenPieces {
 public:
  // The last file stays open from the lay-out; the others are opened again. A stop during
  // the lay-out leaves no file open and none in Files().
  explicit OpenPieces(const TimedRunPlan& plan) {
    TTestFile& last = Add();
    const std::vector<WrittenPiece> pieces = LayOut(plan, last);
    if (pieces.empty()) return;
    for (std::size_t piece = 1; piece < pieces.size(); ++piece) {
      TTestFile& file = Add();
      file.Direct = plan.Direct;
      OpenPiece(pieces[piece - 1].File, file);
      files_.push_back({file.Handle, pieces[piece - 1].Blocks * kBlockBytes});
    }
    files_.push_back({last.Handle, pieces.back().Blocks * kBlockBytes});
    for (const WrittenPiece& piece : pieces) made_.push_back(piece.File);
  }

  const std::vector<PhaseFile>& Files() const { return files_; }
  const std::vector<MadeFile>& Made() const { return made_; }

  void Close() {
    for (TTestFile& file : open_) {
      TestFileClose(file);
      CheckIoError();
    }
  }

 private:
  TTestFile& Add() {
    TTestFile& file = open_.emplace_back();
    guards_.emplace_back(file);
    return file;
  }

  std::deque<TTestFile> open_;  // a deque, so that the guards' references stay valid
  std::deque<OpenFileGuard> guards_;
  std::vector<PhaseFile> files_;  // in the order of the pieces
  std::vector<MadeFile> made_;
};

void Pause(const TimedRunPlan& plan) {
  const Duration end = SteadyTime() + Duration::FromSeconds(plan.PauseSeconds);
  while (SteadyTime() < end && !StopRequested(plan.Stop)) {
    Tick(plan, kBetweenPhases, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TimedPhaseResult RunPhase(const TimedRunPlan& plan, const std::vector<PhaseFile>& files,
                          int index) {
  const TimedPhaseShape& shape = plan.Phases[static_cast<std::size_t>(index)];
  TimedPhasePlan phase;
  phase.Files = files;
  phase.Direct = plan.Direct;
  phase.BlockBytes = shape.BlockBytes;
  phase.Order = shape.Order;
  phase.QueueDepth = shape.QueueDepth;
  phase.Threads = shape.Threads;
  phase.ReadPercent = shape.ReadPercent;
  phase.Seconds = plan.Seconds;
  if (plan.OncePerBlock) {
    phase.Requests = BlocksIn(files, shape.BlockBytes);
    phase.Seconds = kNoTimeLimit;
  }
  phase.Seed = plan.Seed + static_cast<std::uint64_t>(index);
  phase.Fill = plan.Fill;
  phase.Stop = plan.Stop;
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

bool RunTimedPhases(const TimedRunPlan& plan) {
  std::vector<MadeFile> made;
  {
    OpenPieces pieces(plan);
    made = pieces.Made();
    if (StopRequested(plan.Stop)) return false;  // the lay-out was cut short
    for (int index = 0; index < static_cast<int>(plan.Phases.size()); ++index) {
      if (index > 0) Pause(plan);  // which, as a phase, returns at once after a stop
      const TimedPhaseResult result = RunPhase(plan, pieces.Files(), index);
      // A phase that a stop cut short has no figures worth telling.
      if (StopRequested(plan.Stop)) return false;
      if (plan.Measured) plan.Measured(index, result);
    }
    pieces.Close();
  }
  DeletePieces(made);
  return true;
}

}  // namespace durchsatz
