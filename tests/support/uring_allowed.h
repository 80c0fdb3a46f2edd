#pragma once

#include <linux/io_uring.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace durchsatz::testing {

// Whether this kernel and container let a process set up io_uring at all; container
// runtimes often refuse it, and then the queued run is meant to fall back to threads.
inline bool UringAllowed() {
  io_uring_params params{};
  const long ring = syscall(__NR_io_uring_setup, 1, &params);
  if (ring < 0) return false;
  close(static_cast<int>(ring));
  return true;
}

}  // namespace durchsatz::testing
