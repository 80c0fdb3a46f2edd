/*
 * Tries io_uring for depths above 1 and falls back to threads when no ring comes back.
 */
#include "transfers/engines/request_queue_linux.h"

namespace durchsatz {

QueueChoice MakeRequestQueue(std::span<const os::FileHandle> files, const QueueSetup& setup) {
  if (setup.Depth <= 1) return MakeSyncQueue(files.front());
  QueueChoice uring = MakeUringQueue(files, setup.Depth);
  if (uring.Queue) return uring;
  QueueChoice threads = MakeThreadQueue(files, setup.Depth);
  // Set even if the threads failed too.
  threads.FallbackReason = UringRefusalText(uring.Failure);
  return threads;
}

}  // namespace durchsatz
