#pragma once

#include <string>
#include <string_view>

// Windows' W functions take and give UTF-16; our texts and names are UTF-8.
namespace durchsatz::os {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Utf16(std::string_view text);
std::string Utf8(std::wstring_view text);

}  // namespace durchsatz::os
