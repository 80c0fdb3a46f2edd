#pragma once

#include <string>

namespace durchsatz::os {

// The folder that holds the path, "." for a bare name: where a file about to be created
// will lie, so where its free space and file system are asked for.
std::string FolderOf(const std::string& path);

}  // namespace durchsatz::os
