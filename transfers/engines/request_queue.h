#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "os/os.h"

namespace durchsatz {

enum class Transfer { Write, Read };

// One finished request: the slot it was submitted for, how it ended, and the bytes moved.
struct Completion {
  int Slot = 0;
  os::IoStatus Status;
  std::size_t Bytes = 0;
};

// Requests of one whole buffer each at their own offsets in one open file, as many in flight
// as the engine was made for. Engines are peers behind this interface; the transfer run does
// not know which one moves its blocks. Destroying an engine waits for (or cancels) every
// request still in flight, so the file may be closed right after.
class RequestQueue {
 public:
  virtual ~RequestQueue() = default;
  // Code 0 once the request is on its way, else why it could not be started.
  virtual os::IoStatus Submit(int slot, Transfer transfer, std::int64_t offset,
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

// The engine a run got, and why it is not the first choice when it is not.
struct QueueChoice {
  std::unique_ptr<RequestQueue> Queue;
  std::string FallbackReason;  // empty when the system's best engine runs
};

// One request at a time with the plain write and read calls at the file's position: the
// requests must come in the order of their offsets, as the transfer run submits them.
std::unique_ptr<RequestQueue> MakeSyncQueue(os::FileHandle file, int depth);

// One request at a time at each request's own offset, in any order, and from several threads
// on one file: the depth-1 engine of time-based phases.
std::unique_ptr<RequestQueue> MakePositionedQueue(os::FileHandle file);

// What an engine is made for: one phase of one open file.
struct QueueSetup {
  int Depth = 1;        // requests in flight
  bool Direct = false;  // the file was opened past the cache
  Transfer Direction = Transfer::Write;
  std::int64_t FileBytes = 0;  // the file's length once the phase is done
};

// The system's engine for the setup; depth 1 is always the synchronous one. It may prepare
// the file (Windows sets a written file's length first), which is why it is made before the
// phase's clock starts.
QueueChoice MakeRequestQueue(os::FileHandle file, const QueueSetup& setup);

}  // namespace durchsatz
