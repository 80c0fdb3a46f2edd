/*
 * Closes or hands on one file handle; IsOpen guards each close, and Release empties the object
 * against a second one.
 */
#include "os/owned_file.h"

#include <cstdint>
#include <utility>

namespace durchsatz::os {

OwnedFile::~OwnedFile() {
  if (IsOpen()) CloseFile(handle_);
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  // A self-move would otherwise close the file and keep its dead handle.
  if (this != &other) {
    if (IsOpen()) CloseFile(handle_);
    handle_ = other.Release();
  }
  return *this;
}

bool OwnedFile::IsOpen() const noexcept {
#ifdef _WIN32
  // CreateFile fails with INVALID_HANDLE_VALUE (all bits set), most other calls with null.
  return handle_ != nullptr && reinterpret_cast<std::intptr_t>(handle_) != -1;
#else
  return handle_ >= 0;
#endif
}

FileHandle OwnedFile::Release() noexcept { return std::exchange(handle_, kNoFile); }

IoStatus OwnedFile::Close() noexcept {
  if (!IsOpen()) return {};
  // Emptied first, so the destructor does not repeat a failed close.
  return CloseFile(Release());
}

}  // namespace durchsatz::os
