#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/os.h"

// The system calls that only the command line makes: where the test file lies and what is
// already there; the console is console.h's. The measurement's own are in bench/os.h.
namespace durchsatz::session_os {

// The share of the file's pages in the page cache; std::nullopt where the system won't say.
std::optional<double> CachedFraction(const std::string& name);
// The machine's memory in bytes, the most a page cache can hold; 0 where unknown.
std::int64_t PhysicalMemoryBytes();
std::string FileSystemType(const std::string& name);  // of the file system holding the path
std::string DeviceName(const std::string& name);      // the device or volume holding it, or ""
std::string MountPoint(const std::string& name);      // where that file system is mounted, or ""

// What the file system holding a folder has, as its system reports it.
struct FreeSpace {
  std::int64_t AvailableBytes = 0;  // to this user
  std::int64_t TotalBytes = 0;
};
// A folder that is not there is a path not found, as the test file's create would say.
os::IoStatus ReadFreeSpace(const std::string& folder, FreeSpace& space);

}  // namespace durchsatz::session_os
