/*
 * Wraps the system layer's monotonic nanosecond count as a Duration.
 */
#include "bench/phase_span.h"

#include "os/os.h"

namespace durchsatz {

Duration SteadyTime() {
  return Duration::FromNanoseconds(static_cast<std::int64_t>(os::MonotonicNanoseconds()));
}

}  // namespace durchsatz
