/*
 * Asks Windows for the free and total bytes of a folder's file system and hands back 0, or an
 * error code with the system's message for it.
 */
#include <windows.h>

#include "cli/free_space.h"

namespace durchsatz {
namespace {

std::string SystemWords(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "";
  std::string words(text, length);
  // FormatMessageA allocated the text itself, so it is freed here, after the copy.
  LocalFree(text);
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

}  // namespace

std::int32_t ReadFreeSpace(const std::string& folder, FreeSpace& space, std::string& reason) {
  // A share's root must end in a backslash; any other folder may.
  std::string name = folder;
  if (name.back() != '\\' && name.back() != '/') name += '\\';
  // available counts what this user may write, which a quota can make less than the disk's free
  // space.
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExA(name.c_str(), &available, &total, nullptr)) {
    // Read first, because the calls in SystemWords can change the last error.
    const DWORD error = GetLastError();
    reason = SystemWords(error);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : static_cast<std::int32_t>(error);
  }
  space.AvailableBytes = static_cast<std::int64_t>(available.QuadPart);
  space.TotalBytes = static_cast<std::int64_t>(total.QuadPart);
  return 0;
}

}  // namespace durchsatz
