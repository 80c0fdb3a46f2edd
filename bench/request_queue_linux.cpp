/*
 * Answers every request with MakeSyncQueue, whatever the depth.
 */
#include "bench/request_queue.h"

namespace durchsatz {

QueueChoice MakeRequestQueue(os::FileHandle file, int depth) {
  return {MakeSyncQueue(file, depth), ""};
}

}  // namespace durchsatz
