/*
 * Keeps the free slots on a stack and repeats one round: check for an end, submit into free slots,
 * wait for one completion.
 */
#include "transfers/slot_loop.h"

#include <cstddef>
#include <vector>

namespace durchsatz {

SlotLoopEnd RunSlots(RequestQueue& queue, int slots, SlotWork& work, const StopToken* stop) {
  std::vector<int> free;
  for (int slot = slots - 1; slot >= 0; --slot) free.push_back(slot);
  for (;;) {
    if (work.Over()) {
      queue.CancelAll();
      return SlotLoopEnd::Over;
    }
    if (StopRequested(stop)) {
      queue.CancelAll();
      return SlotLoopEnd::Stopped;
    }
    for (int submitted = 0; submitted < kRequestsPerSubmission && !free.empty(); ++submitted) {
      // Popped only after the submission succeeds, so a refused slot stays counted as free.
      if (!work.SubmitInto(queue, free.back())) break;
      free.pop_back();
    }
    // All slots free here means nothing is in flight, so WaitOne would have no completion to
    // return.
    if (free.size() == static_cast<std::size_t>(slots)) return SlotLoopEnd::Drained;
    work.BeforeWait();
    const Completion completion = queue.WaitOne();
    if (work.Completed(queue, completion)) free.push_back(completion.Slot);
  }
}

}  // namespace durchsatz
