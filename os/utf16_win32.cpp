/*
 * Converts between UTF-8 and UTF-16, each way in two calls: the first, without a buffer, only
 * measures, the second fills a string of that length.
 */
#include "os/utf16_win32.h"

#include <windows.h>

namespace durchsatz::os {

std::wstring Utf16(std::string_view text) {
  // The call fails on a size of 0, hence the early return.
  if (text.empty()) return L"";
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return "";
  const int size = static_cast<int>(text.size());
  // With an explicit size no terminator is counted: L"ä" gives 2.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace durchsatz::os
