#include "os/positioned_io.h"

#include <windows.h>

#include "os/os_win32.h"

namespace durchsatz::os {
namespace {

// On a handle opened without FILE_FLAG_OVERLAPPED the OVERLAPPED only carries the offset,
// and the call returns when the transfer is done.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// A read that starts at or runs past the end reports ERROR_HANDLE_EOF: it read what was there.
IoStatus Outcome(BOOL done, DWORD count, std::size_t& moved) {
  const DWORD error = done ? ERROR_SUCCESS : GetLastError();
  if (!done && error != ERROR_HANDLE_EOF) return StatusOfFailedCall(error);
  moved = count;
  return {};
}

}  // namespace

IoStatus WriteToFileAt(FileHandle handle, const void* buffer, std::size_t bytes,
                       std::int64_t offset, std::size_t& written) {
  if (bytes > MAXDWORD) return {io::kInvalidParameter, 0};
  OVERLAPPED at = At(offset);
  DWORD count = 0;
  const BOOL done = ::WriteFile(handle, buffer, static_cast<DWORD>(bytes), &count, &at);
  return Outcome(done, count, written);
}

IoStatus ReadFromFileAt(FileHandle handle, void* buffer, std::size_t bytes, std::int64_t offset,
                        std::size_t& read) {
  if (bytes > MAXDWORD) return {io::kInvalidParameter, 0};
  OVERLAPPED at = At(offset);
  DWORD count = 0;
  const BOOL done = ::ReadFile(handle, buffer, static_cast<DWORD>(bytes), &count, &at);
  return Outcome(done, count, read);
}

}  // namespace durchsatz::os
