#pragma once

#include <string>

namespace durchsatz::os {

// What a path names, as far as a test may use it. Only a regular file, or a name in a folder
// that exists, can ever be tested; everything else would be written to as if it were a file
// (a disk as root), would hang or fail in the open, or would create a file where no user
// looks for one.
enum class TestPathKind {
  Usable,          // a regular file, or no file yet in an existing folder
  Empty,           // no path at all
  Folder,          // a folder (a drive's root among them)
  Device,          // a character or block device; on Windows NUL, CON, COM1, \\.\… and the like
  InDeviceFolder,  // no device, yet in the system's device folder (devtmpfs): a file there
                   // would lie in memory, where no one looks for it
  Fifo,
  Socket,
  KernelFileSystem,  // proc, sysfs, efivarfs, …: the kernel's settings, not storage
  MissingFolder,     // the folder it would lie in does not exist
  FileOnTheWay,      // a part of the way to it is a file, not a folder
  InvalidName,       // Windows allows no file of that name (control characters, "?", "*", …)
  // A symbolic link (on Windows also a junction) to a file or to nothing: it leads wherever
  // someone pointed it. One to a folder or a device is that, as far as a test is concerned.
  Link,
};

struct TestPathCheck {
  TestPathKind Kind = TestPathKind::Usable;
  // MissingFolder: the outermost folder on the way that does not exist;
  // FileOnTheWay: the file that stands where a folder should.
  std::string Folder;
};

// Looks at the path without opening anything. A path the system cannot answer for (no
// permission to look into its folder, a name too long) is Usable here: the open then says
// what the system says.
TestPathCheck CheckTestPath(const std::string& path);

}  // namespace durchsatz::os
