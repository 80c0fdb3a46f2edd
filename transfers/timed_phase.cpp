#include "transfers/timed_phase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "bench/failures.h"
#include "bench/phase_span.h"
#include "os/io_codes.h"
#include "transfers/aligned_blocks.h"
#include "transfers/engines/request_queue.h"
#include "transfers/slot_loop.h"

namespace durchsatz {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Where each block of the phase lies: which file, and the offset in it.
class BlockPlaces {
 public:
  BlockPlaces(const std::vector<PhaseFile>& files, std::int64_t blockBytes)
      : blockBytes_(blockBytes) {
    std::int64_t blocks = 0;
    for (const PhaseFile& file : files) {
      firstBlocks_.push_back(blocks);
      blocks += file.Bytes / blockBytes;
    }
  }

  Place PlaceOf(std::int64_t block) const {
    // The last file that starts at or before the block; one that holds none starts where the
    // next one does and is passed over.
    const auto after = std::upper_bound(firstBlocks_.begin(), firstBlocks_.end(), block);
    const auto file = static_cast<std::size_t>(after - firstBlocks_.begin()) - 1;
    return {static_cast<int>(file), (block - firstBlocks_[file]) * blockBytes_};
  }

 private:
  std::int64_t blockBytes_;
  std::vector<std::int64_t> firstBlocks_;  // each file's first block
};

std::vector<os::FileHandle> HandlesOf(const std::vector<PhaseFile>& files) {
  std::vector<os::FileHandle> handles;
  for (const PhaseFile& file : files) handles.push_back(file.Handle);
  return handles;
}

// What the workers of one phase share: the files, where the order stands, when to stop, the
// first failure, and the clock's start and end.
struct PhaseShared {
  PhaseShared(const TimedPhasePlan& plan)
      : handles(HandlesOf(plan.Files)),
        places(plan.Files, plan.BlockBytes),
        order(BlocksIn(plan.Files, plan.BlockBytes), plan.Order, plan.Seed),
        waiting(plan.Threads),
        left(plan.Threads) {}

  void Fail(const os::IoStatus& status) {
    const std::lock_guard lock(mutex);
    if (!failure) failure = status;
    stop.store(true, std::memory_order_relaxed);
  }

  // Each worker says it is ready and waits until the start time is set. A mutex and a
  // condition rather than std::latch: mingw's libstdc++ waits on atomics in a way that can
  // miss the wake-up under Wine.
  void ReadyThenWait() {
    std::unique_lock lock(mutex);
    --waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return started; });
  }

  void AllReady() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return waiting == 0; });
  }

  void Go(std::uint64_t startTime, std::uint64_t deadlineTime) {
    const std::lock_guard lock(mutex);
    start = startTime;
    deadline = deadlineTime;
    started = true;
    changed.notify_all();
  }

  void Finished() {
    const std::lock_guard lock(mutex);
    --left;
    allDone.notify_one();
  }

  const std::vector<os::FileHandle> handles;
  const BlockPlaces places;
  const BlockOrder order;
  std::atomic<std::uint64_t> nextPosition{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> deadlineReached{false};  // the phase ran its whole time
  std::uint64_t start = 0;
  std::uint64_t deadline = 0;
  std::mutex mutex;
  std::condition_variable changed;  // a worker is ready, or the start time is set
  std::condition_variable allDone;
  int waiting;  // workers not yet ready
  bool started = false;
  int left;  // workers still running
  std::optional<os::IoStatus> failure;
};

// The files are laid out already: the engine leaves their lengths as they are.
std::unique_ptr<RequestQueue> MakeQueue(const TimedPhasePlan& plan,
                                        const std::vector<os::FileHandle>& files,
                                        std::string& fallback, std::string& engine) {
  const QueueSetup setup{plan.QueueDepth, plan.Direct,
                         plan.ReadPercent == 100 ? Transfer::Read : Transfer::Write, 0};
  QueueChoice choice =
      plan.QueueDepth <= 1 ? MakePositionedQueue(files) : MakeRequestQueue(files, setup);
  if (choice.Failure.Code != 0) {
    throw EInOutError(choice.Failure.Code, os::ReasonText(choice.Failure.SystemError));
  }
  fallback = choice.FallbackReason;
  engine = choice.Queue->Engine();
  return std::move(choice.Queue);
}

// The steady clock's reading as a stamp of the phase's span.
Duration SteadyStamp(std::uint64_t nanoseconds) {
  return Duration::FromNanoseconds(static_cast<std::int64_t>(nanoseconds));
}

// The buffers of one worker's slots, filled with fixed noise, so that a write does not hand
// the device zeros it could compress.
AlignedBlocks NoiseBuffers(const TimedPhasePlan& plan) {
  AlignedBlocks buffers(plan.QueueDepth, static_cast<std::size_t>(plan.BlockBytes));
  buffers.FillWithNoise();
  return buffers;
}

// One thread's share of the phase: its own engine, its slots refilled as they complete until
// the deadline, then its last requests awaited.
class Worker final : public SlotWork {
 public:
  Worker(const TimedPhasePlan& plan, PhaseShared& shared, TimedPhaseResult& result)
      : plan_(plan),
        shared_(shared),
        buffers_(NoiseBuffers(plan)),
        queue_(MakeQueue(plan, shared.handles, result.FallbackReason, result.Engine)),
        submittedAt_(static_cast<std::size_t>(plan.QueueDepth)) {}

  // At the deadline the phase is over: what is still in flight is called back where the
  // system can, awaited where it cannot, and counted in neither case, so that a medium with
  // a long queue does not stretch the phase by the time that queue takes. A stop does the
  // same before the deadline.
  void Run() {
    shared_.ReadyThenWait();
    RunSlots(*queue_, plan_.QueueDepth, *this, plan_.Stop);
    queue_.reset();  // no request of this worker outlives the phase
    shared_.Finished();
  }

  std::int64_t BytesDone() const { return bytesDone_.load(std::memory_order_relaxed); }
  void AddTo(TimedPhaseResult& result) const {
    result.Reads += reads_;
    result.Writes += writes_;
    result.Bytes += BytesDone();
    result.Latency.Merge(latency_);
  }
  std::uint64_t LastCompletion() const { return lastCompletion_; }

  // Reads the clock for the round of submissions that follows.
  bool Over() override {
    now_ = os::MonotonicNanoseconds();
    if (now_ >= shared_.deadline) {
      shared_.deadlineReached.store(true, std::memory_order_relaxed);
      return true;
    }
    return shared_.stop.load(std::memory_order_relaxed);
  }

  bool SubmitInto(RequestQueue& queue, int slot) override {
    if (now_ >= shared_.deadline || shared_.stop.load(std::memory_order_relaxed)) return false;
    const std::uint64_t position = shared_.nextPosition.fetch_add(1, std::memory_order_relaxed);
    if (plan_.Requests != 0 && position >= static_cast<std::uint64_t>(plan_.Requests)) {
      return false;
    }
    const std::int64_t block = shared_.order.BlockAt(position);
    const Transfer transfer = NextTransfer();
    if (transfer == Transfer::Write && plan_.Fill) plan_.Fill(block, buffers_[slot]);
    const os::IoStatus status =
        queue.Submit(slot, transfer, shared_.places.PlaceOf(block), buffers_[slot]);
    if (status.Code != 0) {
      shared_.Fail(status);
      return false;
    }
    submittedAt_[static_cast<std::size_t>(slot)] = {now_, transfer};
    return true;
  }

  // A completion that moved less than its block is no block done: it fails the phase.
  bool Completed(RequestQueue&, const Completion& completion) override {
    const std::uint64_t now = os::MonotonicNanoseconds();
    const auto [submitted, transfer] = submittedAt_[static_cast<std::size_t>(completion.Slot)];
    if (completion.Status.Code != 0) {
      shared_.Fail(completion.Status);
    } else if (completion.Bytes != static_cast<std::size_t>(plan_.BlockBytes)) {
      shared_.Fail({transfer == Transfer::Write ? io::kShortWrite : io::kEndOfFile, 0});
    } else if (now <= shared_.deadline) {  // else after the phase's end
      latency_.Record(now - submitted);
      ++(transfer == Transfer::Read ? reads_ : writes_);
      lastCompletion_ = now;
      bytesDone_.store(BytesDone() + plan_.BlockBytes, std::memory_order_relaxed);
    }
    return true;
  }

 private:
  // Reads and writes interleave evenly at the plan's share: exact to one request per worker,
  // however short the phase.
  Transfer NextTransfer() {
    readCredit_ += plan_.ReadPercent;
    if (readCredit_ < 100) return Transfer::Write;
    readCredit_ -= 100;
    return Transfer::Read;
  }

  struct Submitted {
    std::uint64_t At;  // nanoseconds on the steady clock
    Transfer Direction;
  };

  const TimedPhasePlan& plan_;
  PhaseShared& shared_;
  const AlignedBlocks buffers_;
  std::unique_ptr<RequestQueue> queue_;
  std::vector<Submitted> submittedAt_;
  std::uint64_t now_ = 0;  // the steady clock at the start of this round of submissions
  int readCredit_ = 0;
  std::int64_t reads_ = 0;
  std::int64_t writes_ = 0;
  std::uint64_t lastCompletion_ = 0;
  std::atomic<std::int64_t> bytesDone_{0};  // read by the calling thread's ticks
  LatencyHistogram latency_;
};

// The workers' threads; leaving the scope stops and joins them, also when a tick throws.
class WorkerThreads {
 public:
  WorkerThreads(std::vector<std::unique_ptr<Worker>>& workers, PhaseShared& shared)
      : shared_(shared) {
    try {
      for (auto& worker : workers) threads_.emplace_back([&worker] { worker->Run(); });
    } catch (const std::system_error&) {
      Abandon(workers.size() - threads_.size());
      StopAndJoin();
      throw EInOutError(io::kNotEnoughMemory);  // the system would not start another thread
    }
  }
  ~WorkerThreads() { StopAndJoin(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Sets the clock going once every worker waits for it; the workers keep to the steady
  // clock's nanoseconds, which the span reads too.
  PhaseSpan Start(double seconds) {
    shared_.AllReady();
    const std::uint64_t start = os::MonotonicNanoseconds();
    shared_.Go(start,
               start + static_cast<std::uint64_t>(Duration::FromSeconds(seconds).Nanoseconds()));
    started_ = true;
    return PhaseSpan(SteadyTime, SteadyStamp(start));
  }

 private:
  // Workers that never got a thread count as ready and finished, so nobody waits for them.
  void Abandon(std::size_t missing) {
    for (std::size_t i = 0; i < missing; ++i) {
      {
        const std::lock_guard lock(shared_.mutex);
        --shared_.waiting;
      }
      shared_.Finished();
    }
  }

  void StopAndJoin() {
    shared_.stop.store(true, std::memory_order_relaxed);
    if (!started_) shared_.Go(0, 0);
    started_ = true;
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  PhaseShared& shared_;
  std::vector<std::thread> threads_;
  bool started_ = false;
};

void TickUntilDone(const TimedPhasePlan& plan, PhaseShared& shared, const PhaseSpan& span,
                   const std::vector<std::unique_ptr<Worker>>& workers) {
  std::unique_lock lock(shared.mutex);
  while (!shared.allDone.wait_for(lock, kTickInterval, [&] { return shared.left == 0; })) {
    if (!plan.Tick) continue;
    lock.unlock();
    std::int64_t bytes = 0;
    for (const auto& worker : workers) bytes += worker->BytesDone();
    plan.Tick(bytes, span.SinceStart().Seconds());
    lock.lock();
  }
}

}  // namespace

std::int64_t BlocksIn(const std::vector<PhaseFile>& files, std::int64_t blockBytes) {
  std::int64_t blocks = 0;
  for (const PhaseFile& file : files) blocks += file.Bytes / blockBytes;
  return blocks;
}

double TimedPhaseResult::MibPerSecond() const {
  const double seconds = Elapsed.Seconds();
  return seconds > 0 ? static_cast<double>(Bytes) / 1048576.0 / seconds : 0;
}

double TimedPhaseResult::Iops() const {
  const double seconds = Elapsed.Seconds();
  return seconds > 0 ? static_cast<double>(Reads + Writes) / seconds : 0;
}

TimedPhaseResult RunTimedPhase(const TimedPhasePlan& plan) {
  PhaseShared shared(plan);
  TimedPhaseResult result;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < plan.Threads; ++i) {
    workers.push_back(std::make_unique<Worker>(plan, shared, result));
  }
  const double cpuBefore = os::ProcessCpuSeconds();
  std::optional<PhaseSpan> span;
  {
    WorkerThreads threads(workers, shared);
    span = threads.Start(plan.Seconds);
    TickUntilDone(plan, shared, *span, workers);
  }
  result.CpuSeconds = os::ProcessCpuSeconds() - cpuBefore;
  if (shared.failure) {
    throw EInOutError(shared.failure->Code, os::ReasonText(shared.failure->SystemError));
  }
  std::uint64_t end = shared.start;
  for (const auto& worker : workers) {
    worker->AddTo(result);
    end = std::max(end, worker->LastCompletion());
  }
  if (shared.deadlineReached.load()) end = shared.deadline;
  span->EndAt(SteadyStamp(end));
  result.Elapsed = span->Elapsed();
  return result;
}

}  // namespace durchsatz
