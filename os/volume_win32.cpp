#include "os/volume_win32.h"

#include <windows.h>

#include "os/owned_file.h"

namespace durchsatz::os {

std::optional<VolumeFacts> ReadVolumeFacts(const std::wstring& root) {
  // A folder opens only with backup semantics; no access right asked means none is checked.
  const OwnedFile folder(CreateFileW(root.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.IsOpen()) return std::nullopt;
  wchar_t label[MAX_PATH + 1] = {};
  wchar_t fileSystem[MAX_PATH + 1] = {};
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(folder.Get(), label, MAX_PATH + 1, nullptr, nullptr, &flags,
                                     fileSystem, MAX_PATH + 1)) {
    return std::nullopt;
  }
  return VolumeFacts{label, fileSystem, flags};
}

}  // namespace durchsatz::os
