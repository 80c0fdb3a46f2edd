#pragma once

#include "bench/stop_token.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {

// What a slot loop keeps going: which request goes into a free slot, and what a completion
// means. The queued run and the time-based phases are two of these over the same loop.
class SlotWork {
 public:
  virtual ~SlotWork() = default;
  // Submits the next request into the free `slot`; false when none is to go now, which leaves
  // the slot free until the next completion.
  virtual bool SubmitInto(RequestQueue& queue, int slot) = 0;
  // A request came back. True when its slot is free again; false when the work has submitted
  // the slot once more (the rest of a short write).
  virtual bool Completed(RequestQueue& queue, const Completion& completion) = 0;
  // Before each wait for a completion.
  virtual void BeforeWait() {}
  // Asked before each round of submissions: true once the work is over although requests may
  // be in flight (a time-based phase's deadline), which the loop then calls back.
  virtual bool Over() { return false; }
};

enum class SlotLoopEnd {
  Drained,  // nothing more to submit and every request back
  Over,     // the work said so
  Stopped,  // the token asked for it
};

// Keeps up to `slots` requests in flight: each free slot gets the work's next request, at most
// kRequestsPerSubmission before the loop waits again, so that a stop is seen soon on a medium
// that takes each submission in its own time; each completion frees its slot for the next.
// After every completion the token is read; a stop, or the work's end, cancels what is in
// flight through the engine, so that no request outlives the loop.
SlotLoopEnd RunSlots(RequestQueue& queue, int slots, SlotWork& work, const StopToken* stop);

}  // namespace durchsatz
