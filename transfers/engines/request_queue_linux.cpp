#include "transfers/engines/request_queue_linux.h"

namespace durchsatz {

QueueChoice MakeRequestQueue(std::span<const os::FileHandle> files, const QueueSetup& setup) {
  const int depth = setup.Depth;
  if (depth <= 1) return {MakeSyncQueue(files.front(), depth), ""};
  std::string refusal;
  if (auto queue = MakeUringQueue(files, depth, refusal)) return {std::move(queue), ""};
  return {MakeThreadQueue(files, depth), refusal};
}

}  // namespace durchsatz
