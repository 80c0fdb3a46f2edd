/*
 * Mounts a tmpfs on the object's own temporary folder and keeps a failed mount as text, so a test
 * can assert on it and print the reason.
 */
#include "tests/support/tmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace durchsatz::testing {

Tmpfs::Tmpfs(const std::string& size, bool readOnly) {
  const std::string options = "size=" + size + ",mode=0755";
  const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (mount("tmpfs", folder_.Path().c_str(), "tmpfs", flags, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    error_ = "mount tmpfs: " + std::string(std::strerror(errno)) + " " + WhyNotRoot();
  }
}

Tmpfs::~Tmpfs() {
  // MNT_DETACH works even with files still open there, and this body runs before folder_ is
  // destroyed.
  if (mounted_) umount2(folder_.Path().c_str(), MNT_DETACH);
}

std::string WhyNotRoot() {
  if (geteuid() == 0) return "";
  return "this test needs root (it mounts file systems or changes users); run it as root, as CI "
         "does";
}

}  // namespace durchsatz::testing
