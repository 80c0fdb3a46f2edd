#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace durchsatz::testing {

// How many file descriptors the process has open now.
inline std::size_t OpenDescriptors() {
  namespace fs = std::filesystem;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}  // namespace durchsatz::testing
