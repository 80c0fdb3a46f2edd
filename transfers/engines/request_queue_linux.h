#pragma once

#include <span>
#include <string>

#include "transfers/engines/request_queue.h"

// Linux's engines, each in its own file; MakeRequestQueue chooses among them.
namespace durchsatz {

// io_uring with depth entries; a failure where the kernel refuses the ring (io_uring_disabled,
// a seccomp profile, an old kernel), with the kernel's errno as its system error.
QueueChoice MakeUringQueue(std::span<const os::FileHandle> files, int depth);

// Why a run does without io_uring, from the failure MakeUringQueue gave.
std::string UringRefusalText(const os::IoStatus& refusal);

// depth threads with pwrite and pread, where io_uring is refused; a failure (8, not enough
// memory) where the system will not start that many threads.
QueueChoice MakeThreadQueue(std::span<const os::FileHandle> files, int depth);

}  // namespace durchsatz
