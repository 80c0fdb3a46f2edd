#pragma once

#include <memory>
#include <string>

#include "transfers/engines/request_queue.h"

// Linux's engines, each in its own file; MakeRequestQueue chooses among them.
namespace durchsatz {

// io_uring with depth entries; nullptr and refusal set when the kernel refuses the ring
// (io_uring_disabled, a seccomp profile, an old kernel).
std::unique_ptr<RequestQueue> MakeUringQueue(std::span<const os::FileHandle> files, int depth,
                                             std::string& refusal);

// depth threads with pwrite and pread, where io_uring is refused.
std::unique_ptr<RequestQueue> MakeThreadQueue(std::span<const os::FileHandle> files, int depth);

}  // namespace durchsatz
