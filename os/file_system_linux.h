#pragma once

#include <string>

// What file system a path lies on, as far as the system layer needs to know it (Linux).
namespace durchsatz::os {

// The type that /proc/self/mountinfo gives the mount holding the folder: "vfat", or for a
// FUSE file system its subtype ("fuse.fusefat"), which statfs does not tell; empty when the
// folder cannot be looked at.
std::string MountType(const std::string& folder);

// The path or its folder lies on one of the kernel's pseudo file systems (proc, sysfs,
// efivarfs, …), whose files are settings, not storage.
bool OnPseudoFileSystem(const std::string& name);

// The path or its folder lies in the system's device folder: devtmpfs, devpts, or the file
// system of /dev where a container gives it an ordinary tmpfs.
bool OnDeviceFileSystem(const std::string& name);

}  // namespace durchsatz::os
