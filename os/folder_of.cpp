#include "os/folder_of.h"

#include <filesystem>

namespace durchsatz::os {

// std::filesystem knows each system's separators, the Windows drive and "\\server\share"
// forms among them.
std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace durchsatz::os
