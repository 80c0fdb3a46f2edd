#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace durchsatz {

// Reads a whole 32-bit signed number: leading blanks, then decimal with an optional sign, or
// hexadecimal behind "$", "x", "X", "0x" or "0X" (up to eight digits, read as a bit pattern).
// Anything else, trailing blanks included, gives std::nullopt.
std::optional<std::int32_t> IntegerFromText(std::string_view text);

}  // namespace durchsatz
