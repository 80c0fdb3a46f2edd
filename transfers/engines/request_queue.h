#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "os/os.h"

namespace durchsatz {

enum class Transfer { Write, Read };

// Where a request goes: one of the files an engine was made for, and the offset in it. A test
// that one file cannot hold spreads over several, and a time-based phase keeps requests in
// flight on any of them at once.
struct Place {
  int File = 0;  // index into the engine's files
  std::int64_t Offset = 0;
};

// One finished request: the slot it was submitted for, how it ended, and the bytes moved.
struct Completion {
  int Slot = 0;
  os::IoStatus Status;
  std::size_t Bytes = 0;
};

// Requests of one whole buffer each at their own places in open files, as many in flight
// as the engine was made for. Engines are peers behind this interface; the transfer run does
// not know which one moves its blocks. Destroying an engine waits for (or cancels) every
// request still in flight, so the file may be closed right after.
//
// Every engine tells a failure the same way, as an os::IoStatus, and none throws: the run
// decides what ends it. Making an engine gives a QueueChoice whose Failure says why there is
// none; a request that could not be started fails its Submit; one that failed on its way
// comes back failed in its Completion. Where the engine itself can no longer wait (its ring or
// port refused), a failed completion of slot 0 says so, and the run ends on it as on any.
class RequestQueue {
 public:
  virtual ~RequestQueue() = default;
  // Code 0 once the request is on its way, else why it could not be started.
  virtual os::IoStatus Submit(int slot, Transfer transfer, Place place,
                              std::span<std::byte> data) = 0;
  // Blocks until one submitted request has finished.
  virtual Completion WaitOne() = 0;
  // Returns once no request is in flight any more; their completions are dropped.
  virtual void CancelAll() = 0;
  // "sync", "io_uring", "threads", "iocp": what the JSON names.
  virtual const char* Engine() const = 0;
};

// The most requests a run hands over before it waits for one again. Where the medium takes
// each submission in its own time (a FUSE file system on a write that makes the file longer),
// a submission of a whole queue of 256 would hold the run in the system for 256 requests'
// time, deaf to Ctrl-C; the queue fills in steps of this many instead.
inline constexpr int kRequestsPerSubmission = 8;

// What making an engine gave: the engine, or why the system would not give one; and why it is
// not the system's first choice where it is not.
struct QueueChoice {
  std::unique_ptr<RequestQueue> Queue;  // null exactly where Failure's code is not 0
  os::IoStatus Failure;
  std::string FallbackReason;  // empty when the system's best engine runs
};

// The engine once it is ready, or `readiness`, the failure that kept it from being so.
QueueChoice ChoiceOf(std::unique_ptr<RequestQueue> queue, const os::IoStatus& readiness);

// One request at a time with the plain write and read calls at the one file's position: the
// requests must come in the order of their offsets, as the transfer run submits them.
QueueChoice MakeSyncQueue(os::FileHandle file);

// One request at a time at each request's own place, in any order, and from several threads
// on the same files: the depth-1 engine of time-based phases.
QueueChoice MakePositionedQueue(std::span<const os::FileHandle> files);

// What an engine is made for: one phase over open files.
struct QueueSetup {
  int Depth = 1;        // requests in flight
  bool Direct = false;  // the files were opened past the cache
  Transfer Direction = Transfer::Write;
  // The length a phase that writes one file gives it; 0 for files laid out already, which
  // keep their lengths.
  std::int64_t FileBytes = 0;
};

// The system's engine for the setup; depth 1 is always the synchronous one, on the first
// file. It may prepare the file (Windows sets a written file's length first), which is why it
// is made before the phase's clock starts.
QueueChoice MakeRequestQueue(std::span<const os::FileHandle> files, const QueueSetup& setup);

}  // namespace durchsatz
