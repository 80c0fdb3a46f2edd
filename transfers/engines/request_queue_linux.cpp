/*
 * Picks the synchronous queue up to depth 1, else io_uring, else threads with the refusal text as
 * the fallback reason.
 */
#include "transfers/engines/request_queue_linux.h"

namespace durchsatz {

QueueChoice MakeRequestQueue(os::FileHandle file, const QueueSetup& setup) {
  const int depth = setup.Depth;
  if (depth <= 1) return {MakeSyncQueue(file, depth), ""};
  std::string refusal;
  if (auto queue = MakeUringQueue(file, depth, refusal)) return {std::move(queue), ""};
  return {MakeThreadQueue(file, depth), refusal};
}

}  // namespace durchsatz
