#include "transfers/transfer_run.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/failures.h"
#include "bench/integer_text.h"
#include "bench/test_file.h"
#include "bench/texts.h"
#include "os/os.h"
#include "transfers/engines/request_queue.h"
#include "transfers/page_cache.h"

namespace durchsatz {
namespace {

// Transfers past the cache need buffers aligned to the device's sector; a page covers all.
constexpr std::align_val_t kBufferAlignment{4096};

// One zeroed block buffer per slot, so that each request in flight owns its memory.
class SlotBuffers {
 public:
  explicit SlotBuffers(int slots) : memory_(Allocate(slots)) {}
  std::span<std::byte> operator[](int slot) const {
    return {memory_.get() + std::size_t{kBlockBytes} * static_cast<std::size_t>(slot), kBlockBytes};
  }

 private:
  struct Release {
    void operator()(std::byte* memory) const { ::operator delete[](memory, kBufferAlignment); }
  };
  static std::byte* Allocate(int slots) {
    const std::size_t bytes = std::size_t{kBlockBytes} * static_cast<std::size_t>(slots);
    auto* memory = static_cast<std::byte*>(::operator new[](bytes, kBufferAlignment));
    std::memset(memory, 0, bytes);
    return memory;
  }
  std::unique_ptr<std::byte[], Release> memory_;
};

void Check(const os::IoStatus& status) {
  if (status.Code != 0) throw EInOutError(status.Code, os::ReasonText(status.SystemError));
}

std::string ProgressText(Phase phase, std::int64_t done, const std::string& ofSize) {
  const std::string count = IntegerText(static_cast<std::int32_t>(done));
  return phase == Phase::Write ? "Schreibe " + count + ofSize : "Lese " + count + "MByte";
}

// Keeps the plan's number of requests in flight until every block of the phase has been
// transferred, refilling a slot as soon as its request completes.
class PhaseTransfer {
 public:
  PhaseTransfer(Display& display, const TransferPlan& plan, Phase phase, const SlotBuffers& buffers)
      : display_(display),
        plan_(plan),
        phase_(phase),
        buffers_(buffers),
        blockOfSlot_(static_cast<std::size_t>(plan.QueueDepth)),
        inFlight_(static_cast<std::size_t>(plan.QueueDepth)),
        ofSize_(" MByte von " + IntegerText(static_cast<std::int32_t>(plan.Blocks)) + " MByte") {
    for (int slot = plan.QueueDepth - 1; slot >= 0; --slot) freeSlots_.push_back(slot);
  }

  void Run(RequestQueue& queue, const std::function<double()>& timeStamp, double start) {
    while (done_ < plan_.Blocks) {
      SubmitWhileFree(queue);
      ShowProgress();
      Finish(queue.WaitOne());
      if (plan_.Hooks.Completed) {
        plan_.Hooks.Completed(phase_, done_, (timeStamp() - start) * kSecondsPerDay);
      }
    }
  }

 private:
  void SubmitWhileFree(RequestQueue& queue) {
    const Transfer transfer = phase_ == Phase::Write ? Transfer::Write : Transfer::Read;
    const bool filled = transfer == Transfer::Write && plan_.Hooks.Fill;
    while (!freeSlots_.empty() && next_ < plan_.Blocks &&
           !(filled && MemoryInUse(next_ - plan_.Hooks.OwnBlocks))) {
      const int slot = freeSlots_.back();
      std::span<std::byte> data = buffers_[slot];
      if (filled) data = plan_.Hooks.Fill(next_, data);
      Check(queue.Submit(slot, transfer, next_ * kBlockBytes, data));
      freeSlots_.pop_back();
      blockOfSlot_[static_cast<std::size_t>(slot)] = next_++;
      inFlight_[static_cast<std::size_t>(slot)] = true;
    }
  }

  // Whether the fill's own memory for the next block still serves `earlier`'s write.
  bool MemoryInUse(std::int64_t earlier) const {
    if (plan_.Hooks.OwnBlocks == 0 || earlier < 0) return false;
    for (std::size_t slot = 0; slot < inFlight_.size(); ++slot) {
      if (inFlight_[slot] && blockOfSlot_[slot] == earlier) return true;
    }
    return false;
  }

  void ShowProgress() {
    display_.SetStatusText(phase_, ProgressText(phase_, done_, ofSize_));
    display_.RepaintStatus(Phase::Write);
    display_.RepaintStatus(Phase::Read);
  }

  void Finish(const Completion& completion) {
    Check(completion.Status);
    if (completion.Bytes != kBlockBytes) {
      Check({phase_ == Phase::Write ? io::kShortWrite : io::kEndOfFile, 0});
    }
    if (phase_ == Phase::Read && plan_.Hooks.Check) {
      plan_.Hooks.Check(blockOfSlot_[static_cast<std::size_t>(completion.Slot)],
                        buffers_[completion.Slot]);
    }
    freeSlots_.push_back(completion.Slot);
    inFlight_[static_cast<std::size_t>(completion.Slot)] = false;
    ++done_;
  }

  Display& display_;
  const TransferPlan& plan_;
  const Phase phase_;
  const SlotBuffers& buffers_;
  std::vector<int> freeSlots_;
  std::vector<std::int64_t> blockOfSlot_;
  std::vector<bool> inFlight_;  // by slot
  const std::string ofSize_;
  std::int64_t next_ = 0;  // the next block to submit
  std::int64_t done_ = 0;  // blocks completed
};

PhaseResult Measure(const TransferPlan& plan, Phase phase, double start, double end) {
  const PhaseResult result{phase, end - start, BlocksPerSecond(plan.Blocks, end - start)};
  if (plan.Measured) plan.Measured(result);
  return result;
}

// The timed span of one phase: the transfers, and for writing the flush --sync asks for.
// The queue is gone when this returns, so no request outlives it into the close.
std::pair<double, double> TimedTransfers(Display& display, const TransferPlan& plan, Phase phase,
                                         TTestFile& file, const SlotBuffers& buffers,
                                         const std::function<double()>& timeStamp) {
  const QueueSetup setup{plan.QueueDepth, file.Direct,
                         phase == Phase::Write ? Transfer::Write : Transfer::Read,
                         plan.Blocks * kBlockBytes};
  QueueChoice choice = MakeRequestQueue(file.Handle, setup);
  if (phase == Phase::Write && plan.EngineChosen) {
    plan.EngineChosen({choice.Queue->Engine(), choice.FallbackReason});
  }
  PhaseTransfer transfer(display, plan, phase, buffers);
  const double start = timeStamp();
  transfer.Run(*choice.Queue, timeStamp, start);
  choice.Queue.reset();
  if (phase == Phase::Write && plan.Sync) {
    TestFileSync(file);
    CheckIoError();
  }
  return {start, timeStamp()};
}

void WritePhase(Display& display, const TransferPlan& plan, TTestFile& file,
                const SlotBuffers& buffers, const std::function<double()>& timeStamp) {
  TestFileCreate(file, 1);
  CheckIoError();
  if (plan.Created) plan.Created();
  const auto [start, end] = TimedTransfers(display, plan, Phase::Write, file, buffers, timeStamp);
  if (plan.ReadFromMedium) {
    bool readMustBypass = false;
    Check(ForgetCachedPages(file.Handle, readMustBypass));
    file.Direct = file.Direct || readMustBypass;
    if (plan.MediumReached) plan.MediumReached(file.Direct);
  }
  TestFileClose(file);
  CheckIoError();
  const PhaseResult result = Measure(plan, Phase::Write, start, end);
  display.SetStatusText(Phase::Write, PhaseResultText("Dauer Schreiben: ", result));
  display.RepaintStatus(Phase::Write);
}

void ReadPhase(Display& display, const TransferPlan& plan, TTestFile& file,
               const SlotBuffers& buffers, const std::function<double()>& timeStamp) {
  TestFileSetPath(file, plan.Path);
  TestFileOpen(file, 1);
  CheckIoError();
  if (plan.BeforeRead) plan.BeforeRead(plan.Path);
  const auto [start, end] = TimedTransfers(display, plan, Phase::Read, file, buffers, timeStamp);
  TestFileClose(file);
  CheckIoError();
  TestFileDelete(file);
  CheckIoError();
  const PhaseResult result = Measure(plan, Phase::Read, start, end);
  display.SetStatusText(Phase::Read, PhaseResultText("Dauer Lesen: ", result));
}

}  // namespace

void RunTransfers(Display& display, const TransferPlan& plan,
                  const std::function<double()>& timeStamp) {
  const SlotBuffers buffers(plan.QueueDepth);
  TTestFile file;
  file.Direct = plan.Direct;
  const OpenFileGuard guard(file);
  TestFileSetPath(file, plan.Path);
  WritePhase(display, plan, file, buffers, timeStamp);
  ReadPhase(display, plan, file, buffers, timeStamp);
}

}  // namespace durchsatz
