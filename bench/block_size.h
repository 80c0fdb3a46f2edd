#pragma once

#include <cstdint>

namespace durchsatz {

// Every run moves the file in blocks of this size.
inline constexpr std::uint32_t kBlockBytes = 1048576;  // one "MByte" in every text

}  // namespace durchsatz
