#pragma once

#include <optional>
#include <string>

namespace durchsatz::os {

// What a volume says of itself.
struct VolumeFacts {
  std::wstring Label;
  std::wstring FileSystem;  // "NTFS", "FAT32", ...
  unsigned long Flags = 0;  // FILE_READ_ONLY_VOLUME, ...
};

// Asked through its top folder (`root`: "C:\", a mount folder or a share, with the trailing
// backslash), opened for no access at all, which any user may open. Wine's answer to
// GetVolumeInformationW by the root's name opens the volume's device for reading to find its
// label, which only an administrator may, and says so on standard error at every call.
// std::nullopt where the root cannot be opened, as on a drive without a medium.
std::optional<VolumeFacts> ReadVolumeFacts(const std::wstring& root);

}  // namespace durchsatz::os
