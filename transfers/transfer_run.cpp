#include "transfers/transfer_run.h"

#include <algorithm>
#include <vector>

#include "bench/duration.h"
#include "bench/failures.h"
#include "bench/phase_steps.h"
#include "bench/shown_path.h"
#include "bench/test_file.h"
#include "os/os.h"
#include "transfers/aligned_blocks.h"
#include "transfers/check_aside.h"
#include "transfers/engines/request_queue.h"
#include "transfers/file_pieces.h"
#include "transfers/fill_ahead.h"
#include "transfers/page_cache.h"
#include "transfers/slot_loop.h"

namespace durchsatz {
namespace {

void Check(const os::IoStatus& status) {
  if (status.Code != 0) throw EInOutError(status.Code, os::ReasonText(status.SystemError));
}

// The blocks of a phase that one file holds, [First, End); the file starts with First.
struct FileSpan {
  std::int64_t First = 0;
  std::int64_t End = 0;
  MadeFile File;  // the file the write phase made for them
};

// Keeps the plan's number of requests in flight until every block of a file has been
// transferred, refilling a slot as soon as its request completes. One object serves a whole
// phase, so that the count of blocks runs on across its files.
class PhaseTransfer final : public SlotWork {
 public:
  // With `aside`, each block read is checked there, in buffers of its own.
  PhaseTransfer(Display& display, const TransferPlan& plan, Phase phase,
                const AlignedBlocks& buffers, const PhaseSpan& span, CheckAside* aside = nullptr)
      : display_(display),
        plan_(plan),
        phase_(phase),
        buffers_(buffers),
        phaseSpan_(span),
        aside_(aside),
        slots_(static_cast<std::size_t>(plan.QueueDepth)) {}

  // Returns where the file ended: span.End, or when writing, the first block that the file
  // would not take because it cannot grow any further; std::nullopt when a stop ended it.
  std::optional<std::int64_t> Run(RequestQueue& queue, const std::string& fileName, FileSpan span) {
    fileName_ = fileName;
    span_ = span;
    next_ = span.First;
    stopAt_ = span.End;
    highestDone_ = span.First - 1;
    failure_.reset();
    std::optional<FillAhead> ahead;
    if (phase_ == Phase::Write && FillsAhead(plan_.Hooks)) {
      ahead.emplace(plan_.Hooks.Fill, plan_.Hooks.OwnBlocks, span.First, span.End);
    }
    ahead_ = ahead ? &*ahead : nullptr;
    const SlotLoopEnd end = RunSlots(queue, plan_.QueueDepth, *this, plan_.Stop);
    ahead_ = nullptr;
    if (aside_ != nullptr) aside_->Drain();  // the checks are part of the read
    if (end == SlotLoopEnd::Stopped) return std::nullopt;
    if (failure_ && failure_->Block < stopAt_) Check(failure_->Status);
    // A block beyond the end that was written all the same: the file did not stop at a limit
    // of its size, so the "too large" was a failure like any other.
    if (highestDone_ >= stopAt_) Check({io::kFileTooLarge, 0});
    return stopAt_;
  }

  // The bytes the last file held when it stopped growing.
  std::int64_t FoundLimitBytes() const { return foundLimitBytes_; }

  bool SubmitInto(RequestQueue& queue, int slot) override {
    const Transfer transfer = phase_ == Phase::Write ? Transfer::Write : Transfer::Read;
    const bool filled = transfer == Transfer::Write && plan_.Hooks.Fill;
    if (next_ >= stopAt_ || failure_ || (filled && MemoryInUse(next_ - plan_.Hooks.OwnBlocks))) {
      return false;
    }
    std::span<std::byte> data = buffers_[slot];
    int asideBuffer = -1;
    if (aside_ != nullptr) {
      asideBuffer = aside_->Acquire();
      data = aside_->Buffer(asideBuffer);
    }
    if (filled) data = ahead_ != nullptr ? ahead_->Take(next_) : plan_.Hooks.Fill(next_, data);
    const os::IoStatus submitted = queue.Submit(slot, transfer, {0, OffsetOf(next_)}, data);
    if (submitted.Code != 0 && aside_ != nullptr) aside_->Release(asideBuffer);
    Check(submitted);
    slots_[static_cast<std::size_t>(slot)] = {next_++, 0, data, true, asideBuffer};
    return true;
  }

  void BeforeWait() override { ShowBlockProgress(display_, phase_, done_, plan_.Blocks); }

  bool Completed(RequestQueue& queue, const Completion& completion) override {
    Slot& slot = slots_[static_cast<std::size_t>(completion.Slot)];
    if (phase_ == Phase::Write && !Written(queue, completion, slot)) return !slot.InFlight;
    if (phase_ == Phase::Read) {
      if (aside_ != nullptr && (completion.Status.Code != 0 || completion.Bytes != kBlockBytes)) {
        aside_->Release(slot.AsideBuffer);
      }
      Check(completion.Status);
      if (completion.Bytes != kBlockBytes) Check({io::kEndOfFile, 0});
      if (aside_ != nullptr) {
        aside_->Hand(slot.Block, slot.AsideBuffer);
      } else if (plan_.Hooks.Check) {
        plan_.Hooks.Check(slot.Block, slot.Data);
      }
    }
    slot.InFlight = false;
    highestDone_ = std::max(highestDone_, slot.Block);
    if (slot.Block >= stopAt_) return true;
    ++done_;
    if (plan_.Hooks.Completed) {
      plan_.Hooks.Completed(phase_, done_, phaseSpan_.SinceStart().Seconds());
    }
    if (ahead_ != nullptr) ahead_->Open(LowestOpen());
    return true;
  }

 private:
  struct FailedBlock {
    std::int64_t Block;
    os::IoStatus Status;
  };

  struct Slot {
    std::int64_t Block = 0;
    std::size_t Written = 0;    // of a block whose write came back short
    std::span<std::byte> Data;  // the slot's buffer, or the fill's own memory
    bool InFlight = false;
    int AsideBuffer = -1;  // the buffer of the check aside that the read goes into
  };

  // Whether the fill's own memory for the next block still serves `earlier`'s write.
  bool MemoryInUse(std::int64_t earlier) const {
    if (plan_.Hooks.OwnBlocks == 0 || earlier < 0) return false;
    return std::any_of(slots_.begin(), slots_.end(), [earlier](const Slot& slot) {
      return slot.InFlight && slot.Block == earlier;
    });
  }

  std::int64_t OffsetOf(std::int64_t block) const { return (block - span_.First) * kBlockBytes; }

  // The lowest block not written yet: in flight, or the next to go.
  std::int64_t LowestOpen() const {
    std::int64_t lowest = next_;
    for (const Slot& slot : slots_) {
      if (slot.InFlight) lowest = std::min(lowest, slot.Block);
    }
    return lowest;
  }

  static bool FillsAhead(const BlockHooks& hooks) {
    return hooks.Fill && hooks.FillAhead && hooks.OwnBlocks > 0 && CheckAside::ProcessorFree();
  }

  // True when the slot's block is all written; else the slot is either given up (no longer
  // in flight) or holds the write of the rest. A short write is followed by a write of the
  // rest: the system says "file too large" there where the file has reached its limit, and
  // that is no full medium but the end of this file.
  bool Written(RequestQueue& queue, const Completion& completion, Slot& slot) {
    if (os::FileStoppedGrowing(completion.Status, fileName_, slot.Written > 0, kBlockBytes)) {
      StoppedGrowing(slot);
      slot.InFlight = false;
      return false;
    }
    if (completion.Status.Code != 0) {
      Failed(slot.Block, slot.Written > 0 ? os::IoStatus{io::kShortWrite, 0} : completion.Status);
      slot.InFlight = false;
      return false;
    }
    slot.Written += completion.Bytes;
    if (slot.Written == kBlockBytes) return true;
    if (completion.Bytes == 0 || slot.Block >= stopAt_) {
      Failed(slot.Block, {io::kShortWrite, 0});
      slot.InFlight = false;
      return false;
    }
    const std::span<std::byte> rest = slot.Data.subspan(slot.Written);
    Check(queue.Submit(completion.Slot, Transfer::Write,
                       {0, OffsetOf(slot.Block) + static_cast<std::int64_t>(slot.Written)}, rest));
    return false;
  }

  // A write failed: no more are started, and once those in flight are back the failure ends
  // the run, unless it lies beyond where the file stopped growing, which the requests in
  // flight may yet tell; that block goes to the next file anyway.
  void Failed(std::int64_t block, const os::IoStatus& status) {
    if (!failure_ || block < failure_->Block) failure_ = FailedBlock{block, status};
  }

  void StoppedGrowing(const Slot& slot) {
    const std::int64_t fileBytes = OffsetOf(slot.Block) + static_cast<std::int64_t>(slot.Written);
    if (!FileHoldsRequest(fileBytes, plan_.LargestRequestBytes)) {
      throw EInOutError(io::kFileTooLarge,
                        BelowOneRequestText(fileBytes, plan_.LargestRequestBytes));
    }
    if (slot.Block < stopAt_) {
      stopAt_ = slot.Block;
      foundLimitBytes_ = fileBytes;
    }
  }

  Display& display_;
  const TransferPlan& plan_;
  const Phase phase_;
  const AlignedBlocks& buffers_;
  const PhaseSpan& phaseSpan_;
  CheckAside* aside_;
  FillAhead* ahead_ = nullptr;  // while a file is written with blocks filled ahead
  std::vector<Slot> slots_;
  std::string fileName_;
  FileSpan span_;
  std::int64_t next_ = 0;         // the next block to submit
  std::int64_t stopAt_ = 0;       // the end of the file's blocks, as far as known
  std::int64_t highestDone_ = 0;  // the last block of the file that completed
  std::int64_t done_ = 0;         // blocks completed in the whole phase
  std::int64_t foundLimitBytes_ = 0;
  std::optional<FailedBlock> failure_;  // the lowest block whose write failed
};

// The engine for one file of a phase. It may prepare the file (Windows sets a written file's
// length first), which is why the first file's is made before the phase's clock starts.
QueueChoice MakeQueue(const TransferPlan& plan, Phase phase, const TTestFile& file, FileSpan span) {
  const QueueSetup setup{plan.QueueDepth, file.Direct,
                         phase == Phase::Write ? Transfer::Write : Transfer::Read,
                         (span.End - span.First) * kBlockBytes};
  QueueChoice choice = MakeRequestQueue(std::span(&file.Handle, 1), setup);
  Check(choice.Failure);
  return choice;
}

FileSpan NextSpan(const TransferPlan& plan, std::int64_t first) {
  const std::optional<std::int64_t> perFile = BlocksPerFile(plan.LargestFileBytes);
  return {first, perFile ? std::min(plan.Blocks, first + *perFile) : plan.Blocks, {}};
}

// A later file must not take a user's data without leave, and a system that refuses it ends
// the run in words that say why several files were wanted at all.
// Returns what the create may then take over: nothing, or the file of the size just seen.
os::Takeover RefuseOthersData(const TransferPlan& plan, const std::string& name,
                              std::int64_t limit) {
  if (os::IsLink(name)) throw EInOutError(io::kIsLink);
  const std::optional<std::uint64_t> size = os::RegularFileSize(name);
  if (!size) return {os::Takeover::Kind::NothingThere, 0};
  if (*size == 0 || plan.OverwriteAllowed) return {os::Takeover::Kind::FileOfSize, *size};
  throw EInOutError(io::kFileExists, FileLimitText(limit) + ", und " + ShownPath(name) +
                                         " enthält schon Daten, die der Test überschreiben "
                                         "und löschen würde");
}

// The further files go into the folder the first was made in (the record holds it), so a
// medium unmounted meanwhile or a folder replaced cannot send them elsewhere.
void CreatePiece(const TransferPlan& plan, TTestFile& file, int piece, std::int64_t limit) {
  const std::string name = PieceName(plan.Path, piece);
  file.Existing = piece > 1 ? RefuseOthersData(plan, name, limit) : plan.Existing;
  TestFileSetPath(file, name);
  TestFileCreate(file, 1);
  if (piece > 1 && PendingIoCode() != 0) {
    try {
      CheckIoError();
    } catch (const EInOutError& refused) {
      const std::string why = refused.Reason.empty() ? IoErrorText(refused.IoCode) : refused.Reason;
      throw EInOutError(refused.IoCode, FileLimitText(limit) + "; die nächste Datei " +
                                            ShownPath(name) + " ließ sich nicht anlegen: " + why);
    }
  }
  CheckIoError();
  if (piece == 1 && plan.Created) plan.Created(TestFileMade(file));
  if (plan.FileCreated) plan.FileCreated(TestFileMade(file));
}

// The blocks of one write-back stretch: on a medium of 20 MB/s, two stretches take under a
// second, and on a fast one the next stretch is already under way while one is awaited.
constexpr std::int64_t kWriteBackBlocks = 8;

// One file's written data to the medium in stretches, the stop read after each; `done` counts
// the flushed blocks across the files. False when a stop ended it.
bool WriteBack(const TransferPlan& plan, os::FileHandle file, const FileSpan& span,
               std::int64_t& done) {
  if (!WritesBackInStretches()) return true;  // ForgetCachedPages flushes it whole
  const std::int64_t bytes = kWriteBackBlocks * kBlockBytes;
  for (std::int64_t block = span.First; block < span.End; block += kWriteBackBlocks) {
    const std::int64_t offset = (block - span.First) * kBlockBytes;
    Check(WriteBackStretch(file, offset, offset + bytes, bytes));
    done += std::min(kWriteBackBlocks, span.End - block);
    if (plan.Stepped) plan.Stepped(RunStep::WritingBack, done);
    if (StopRequested(plan.Stop)) return false;
  }
  return true;
}

// Between the phases: each file's data to the medium and its cached pages forgotten, the
// files before the last opened once more for it. Outside the timed spans. False when a stop
// ended it.
bool ForgetFiles(const TransferPlan& plan, TTestFile& last, const std::vector<FileSpan>& spans) {
  if (plan.Stepped) plan.Stepped(RunStep::WritingBack, 0);
  std::int64_t done = 0;
  bool readMustBypass = false;
  for (std::size_t piece = 1; piece < spans.size(); ++piece) {
    TTestFile earlier;
    earlier.Direct = plan.Direct;
    const OpenFileGuard guard(earlier);
    OpenPiece(spans[piece - 1].File, earlier);
    if (!WriteBack(plan, earlier.Handle, spans[piece - 1], done)) return false;
    bool mustBypass = false;
    Check(ForgetCachedPages(earlier.Handle, mustBypass));
    readMustBypass = readMustBypass || mustBypass;
    TestFileClose(earlier);
    CheckIoError();
  }
  if (!WriteBack(plan, last.Handle, spans.back(), done)) return false;
  bool mustBypass = false;
  Check(ForgetCachedPages(last.Handle, mustBypass));
  last.Direct = last.Direct || readMustBypass || mustBypass;
  if (plan.MediumReached) plan.MediumReached(last.Direct);
  return true;
}

struct WrittenFiles {
  std::vector<FileSpan> Spans;    // the blocks each file took
  std::optional<PhaseSpan> Span;  // around the writes, once they have started
  bool Stopped = false;           // a stop ended the writes; the last file stays as they left it
};

// Writes the files in turn; the last one stays open.
WrittenFiles WriteFiles(Display& display, const TransferPlan& plan, TTestFile& file,
                        const AlignedBlocks& buffers, const PhaseSpan::Clock& clock) {
  if (plan.LargestFileBytes && plan.Blocks > 0 &&
      !FileHoldsRequest(*plan.LargestFileBytes, plan.LargestRequestBytes)) {
    throw EInOutError(io::kFileTooLarge,
                      BelowOneRequestText(*plan.LargestFileBytes, plan.LargestRequestBytes));
  }
  CreatePiece(plan, file, 1, 0);
  WrittenFiles written{{NextSpan(plan, 0)}, std::nullopt};
  std::vector<FileSpan>& spans = written.Spans;
  spans.back().File = TestFileMade(file);
  QueueChoice choice = MakeQueue(plan, Phase::Write, file, spans.back());
  if (plan.EngineChosen) plan.EngineChosen({choice.Queue->Engine(), choice.FallbackReason});
  const PhaseSpan& span = written.Span.emplace(clock);
  PhaseTransfer transfer(display, plan, Phase::Write, buffers, span);
  for (;;) {
    const std::int64_t planned = spans.back().End;
    const std::optional<std::int64_t> end = transfer.Run(*choice.Queue, file.Name, spans.back());
    choice.Queue.reset();  // no request outlives it into the sync or the close
    written.Stopped = !end;
    if (written.Stopped) return written;
    spans.back().End = *end;
    // The block that went only partly in would hold space that the next files need.
    if (spans.back().End < planned) {
      Check(os::TruncateFile(file.Handle, (spans.back().End - spans.back().First) * kBlockBytes));
    }
    if (plan.Sync) {
      TestFileSync(file);
      CheckIoError();
    }
    if (spans.back().End >= plan.Blocks) break;
    written.Stopped = StopRequested(plan.Stop);
    if (written.Stopped) return written;  // before the next file is made
    const std::int64_t limit = plan.LargestFileBytes.value_or(transfer.FoundLimitBytes());
    TestFileClose(file);
    CheckIoError();
    spans.push_back(NextSpan(plan, spans.back().End));
    CreatePiece(plan, file, static_cast<int>(spans.size()), limit);
    spans.back().File = TestFileMade(file);
    choice = MakeQueue(plan, Phase::Write, file, spans.back());
  }
  written.Span->EndNow();
  return written;
}

// Returns the blocks each file took; std::nullopt when a stop ended the phase.
std::optional<std::vector<FileSpan>> WritePhase(Display& display, const TransferPlan& plan,
                                                TTestFile& file, const AlignedBlocks& buffers,
                                                const PhaseSpan::Clock& clock) {
  WrittenFiles written = WriteFiles(display, plan, file, buffers, clock);
  if (written.Stopped) return std::nullopt;
  if (plan.ReadFromMedium && !ForgetFiles(plan, file, written.Spans)) return std::nullopt;
  TestFileClose(file);
  CheckIoError();
  EndPhase(display, Phase::Write, plan.Blocks, *written.Span, plan.Measured);
  return std::move(written.Spans);
}

// Where nobody watches the status lines: a lay-out before other phases.
class UnseenDisplay : public Display {
 public:
  std::string PathText() override { return ""; }
  std::string SizeText() override { return ""; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}
};

// Every request in flight has a buffer, and the blocks read wait for their check in a few
// more: enough that the reads go on while the check catches up, few enough for the memory.
int AsideBuffers(int depth) { return depth + std::clamp(depth, 2, 8); }

// False when a stop ended it.
bool ReadPhase(Display& display, const TransferPlan& plan, TTestFile& file,
               const AlignedBlocks& buffers, const PhaseSpan::Clock& clock,
               const std::vector<FileSpan>& spans) {
  OpenPiece(spans.front().File, file);
  if (plan.BeforeRead) plan.BeforeRead(plan.Path);
  // Made before the engine, so that it outlives every read into its buffers.
  std::optional<CheckAside> aside;
  if (plan.Hooks.Check && plan.Hooks.CheckAside && CheckAside::ProcessorFree()) {
    aside.emplace(plan.Hooks.Check, AsideBuffers(plan.QueueDepth), kBlockBytes);
  }
  QueueChoice choice = MakeQueue(plan, Phase::Read, file, spans.front());
  PhaseSpan span(clock);
  PhaseTransfer transfer(display, plan, Phase::Read, buffers, span, aside ? &*aside : nullptr);
  for (std::size_t piece = 1; piece <= spans.size(); ++piece) {
    if (piece > 1) {
      TestFileClose(file);
      CheckIoError();
      if (StopRequested(plan.Stop)) return false;
      OpenPiece(spans[piece - 1].File, file);
      choice = MakeQueue(plan, Phase::Read, file, spans[piece - 1]);
    }
    const bool stopped = !transfer.Run(*choice.Queue, file.Name, spans[piece - 1]);
    choice.Queue.reset();
    if (stopped) return false;
  }
  span.EndNow();
  TestFileClose(file);
  CheckIoError();
  std::vector<MadeFile> made;
  for (const FileSpan& span : spans) made.push_back(span.File);
  if (plan.Stepped) plan.Stepped(RunStep::Deleting, plan.Blocks);
  DeletePieces(made);
  EndPhase(display, Phase::Read, plan.Blocks, span, plan.Measured);
  return true;
}

// A clock that counts days, as the window's does; the phases measure in Durations.
PhaseSpan::Clock DayClock(const std::function<double()>& timeStamp) {
  return [&timeStamp] { return Duration::FromDays(timeStamp()); };
}

}  // namespace

bool RunTransfers(Display& display, const TransferPlan& plan,
                  const std::function<double()>& timeStamp) {
  return RunTransfers(display, plan, DayClock(timeStamp));
}

bool RunTransfers(Display& display, const TransferPlan& plan, const PhaseSpan::Clock& clock) {
  const AlignedBlocks buffers(plan.QueueDepth, kBlockBytes);
  TTestFile file;
  file.Direct = plan.Direct;
  const OpenFileGuard guard(file);
  const std::optional<std::vector<FileSpan>> spans =
      WritePhase(display, plan, file, buffers, clock);
  if (!spans || StopRequested(plan.Stop)) return false;
  return ReadPhase(display, plan, file, buffers, clock, *spans);
}

std::vector<WrittenPiece> LayOutFiles(const TransferPlan& plan, TTestFile& last,
                                      const std::function<double()>& timeStamp) {
  return LayOutFiles(plan, last, DayClock(timeStamp));
}

std::vector<WrittenPiece> LayOutFiles(const TransferPlan& plan, TTestFile& last,
                                      const PhaseSpan::Clock& clock) {
  const AlignedBlocks buffers(plan.QueueDepth, kBlockBytes);
  last.Direct = plan.Direct;
  UnseenDisplay display;
  const WrittenFiles written = WriteFiles(display, plan, last, buffers, clock);
  std::vector<WrittenPiece> pieces;
  if (written.Stopped) return pieces;
  for (const FileSpan& span : written.Spans) pieces.push_back({span.File, span.End - span.First});
  return pieces;
}

void OpenPiece(const MadeFile& piece, TTestFile& file) {
  file.Folder = piece.Folder;
  TestFileSetPath(file, piece.Name);
  file.Identity = piece.Identity;
  TestFileOpen(file, 1);
  CheckIoError();
}

void DeletePieces(const std::vector<MadeFile>& pieces) {
  for (const MadeFile& piece : pieces) {
    TTestFile file;
    file.Folder = piece.Folder;
    TestFileSetPath(file, piece.Name);
    file.Identity = piece.Identity;
    TestFileDelete(file);
    CheckIoError();
  }
}

}  // namespace durchsatz
