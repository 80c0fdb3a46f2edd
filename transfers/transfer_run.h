#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/phase_span.h"
#include "bench/run.h"
#include "bench/stop_token.h"
#include "bench/test_file.h"
#include "os/os.h"

namespace durchsatz {

// What the command line adds to each block; empty functions cost nothing.
struct BlockHooks {
  // Before block `block` is written: fills `buffer` (one whole block, the slot's own) and
  // returns it, or returns one block of memory of its own, which it hands out again only
  // OwnBlocks blocks later; the run submits that later block once this one's write has
  // completed. Empty: the buffer holds zeros.
  std::function<std::span<std::byte>(std::int64_t block, std::span<std::byte> buffer)> Fill;
  std::int64_t OwnBlocks = 0;  // the blocks of Fill's own memory; 0 when it fills the buffer
  // Whether Fill, with memory of its own, may run ahead of the writes on a thread of its own
  // (where another processor is free), block after block, each once the block OwnBlocks before
  // it is written.
  bool FillAhead = false;
  // After block `block` has been read into `data`, before that memory is read into again.
  std::function<void(std::int64_t block, std::span<const std::byte> data)> Check;
  // Whether Check may run on a thread of its own, in any order, while the next blocks are read
  // (where another processor is free): the read phase's time then ends once every block is
  // checked, and Completed counts the blocks read.
  bool CheckAside = false;
  // After each completed block of a phase, in completion order: how many blocks of the
  // phase are done and the seconds since the phase's start stamp (the run's own clock).
  std::function<void(Phase phase, std::int64_t blocksDone, double seconds)> Completed;
};

// The engine that moves a run's blocks, told once per run before the write phase starts.
struct EngineChoice {
  std::string Name;            // "sync", "io_uring", "threads", "iocp"
  std::string FallbackReason;  // why the system's best engine was refused; empty when it runs
};

// The steps of a run that take their time without a block completing, on a large file many
// seconds: the flush of the written data before a read from the medium, and the deletion of
// the files at the end.
enum class RunStep { WritingBack, Deleting };

struct TransferPlan {
  std::string Path;
  std::int64_t Blocks = 0;
  int QueueDepth = 1;   // requests in flight, at least 1
  bool Sync = false;    // flush inside the write phase's timed span, as RunOptions
  bool Direct = false;  // bypass the page cache in both phases
  // Between the phases, outside the timed spans: flush the file and drop its cached pages,
  // so that the read comes from the medium.
  bool ReadFromMedium = false;
  // Told once ReadFromMedium's flush is done: true when the read goes past the cache (the
  // system drops no single file's pages, or Direct), false when the pages were dropped.
  std::function<void(bool readBypassesCache)> MediumReached;
  // The most bytes one file may hold, where the system said so before the run
  // (os::LargestFileBytes): a larger test goes into several files of whole blocks each
  // (transfers/file_pieces.h). Where std::nullopt, a file that stops growing (a short write and
  // then "file too large" at its end) ends there and the next file takes the rest; the time
  // that costs counts in the write phase like any write.
  std::optional<std::int64_t> LargestFileBytes;
  // Whether files after the first may be used when they already hold data; the first is the
  // caller's to check, as ever.
  bool OverwriteAllowed = false;
  // The largest request the files must take in whole blocks: one block for this run's own
  // phases, more where other phases use the files once laid out (LayOutFiles). A file system
  // whose files cannot hold that much ends the run with EInOutError 223 and a reason that names
  // its limit: before any file is created where the limit is known, else once the first file
  // stops growing.
  std::int64_t LargestRequestBytes = kBlockBytes;
  // What the first file's create may take over, as RunOptions.
  os::Takeover Existing;
  BlockHooks Hooks;
  std::function<void(const MadeFile& file)> Created;  // as RunOptions, for the first file
  // Each file the run has made, first to last, as soon as it is there: the caller's list of
  // what to remove when the run ends early (MadeFiles).
  std::function<void(const MadeFile& file)> FileCreated;
  std::function<void(const std::string& path)> BeforeRead;  // as RunOptions
  std::function<void(const PhaseResult& result)> Measured;  // as RunOptions
  std::function<void(const EngineChoice& engine)> EngineChosen;
  // Told as a step begins and, while the written data go to the medium, after each stretch of
  // it with the blocks flushed so far: for a live display.
  std::function<void(RunStep step, std::int64_t blocksDone)> Stepped;
  // Read at each completed request, between the stretches of the flush and between the files: a
  // stop requested ends the run there, what is in flight cancelled through the engine, the files
  // left where the run stopped, closed, for the caller to remove. None: the run goes to its end.
  const StopToken* Stop = nullptr;
};

// The command line's run beside the window's: the same two phases over whole blocks at
// offsets block × kBlockBytes, the same texts and failures, with QueueDepth requests in
// flight. The status lines count completed blocks. A failed request ends the run with
// EInOutError carrying the system's code (101 for a short write, 100 for a short read) once
// the other requests have ended; the files stay where the run stopped, closed. Where one file
// cannot hold the test, its files are written in turn and read in turn, with one clock, one
// rate and one count of blocks a phase; the blocks are numbered across the files, so hooks
// see one test. A limit that no number of files can serve ends the run with EInOutError 223
// and a reason that names the limit. Returns false when a stop (plan.Stop) ended it early.
bool RunTransfers(Display& display, const TransferPlan& plan,
                  const std::function<double()>& timeStamp = LocalTimeStamp);
// The same on a clock that gives Durations, such as the steady clock (SteadyTime).
bool RunTransfers(Display& display, const TransferPlan& plan, const PhaseSpan::Clock& clock);

// One file of a test (transfers/file_pieces.h) as the write phase left it.
struct WrittenPiece {
  MadeFile File;  // which file it is, and in which folder
  std::int64_t Blocks = 0;
};

// The write phase alone, with no status lines and no rate: the files written in turn, as
// many as the test takes, with the plan's hooks (Completed ticks the lay-out's progress), each
// flushed where plan.Sync asks. For phases that measure something else on the files, which
// would otherwise measure how a file system allocates a file that grows. Returns the files,
// first to last, or none when a stop ended the lay-out. Every file but the last is closed; the
// last stays open in `last`, also after a failure or a stop, for the caller to close
// (OpenFileGuard).
std::vector<WrittenPiece> LayOutFiles(const TransferPlan& plan, TTestFile& last,
                                      const std::function<double()>& timeStamp);
std::vector<WrittenPiece> LayOutFiles(const TransferPlan& plan, TTestFile& last,
                                      const PhaseSpan::Clock& clock);

// Opens one of the test's files again for reading and writing, in the folder it was made in
// and only while its name still holds it, with file.Direct as it stands; a failure raises
// EInOutError.
void OpenPiece(const MadeFile& piece, TTestFile& file);

// Deletes the test's files, each only while its name still holds it, as a completed run does;
// the first failure raises EInOutError.
void DeletePieces(const std::vector<MadeFile>& pieces);

}  // namespace durchsatz
