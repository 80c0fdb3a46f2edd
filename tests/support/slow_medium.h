#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// Our own FUSE file system (slow_fs) mounted on a temporary folder for the life of the object:
// files written at full speed up to `slowAfterMib`, then at `slowRate` MB/s (0: never slow).
// A file whose name holds "voll" refuses writes as a full medium does; `endless` reports more
// free bytes than 64 bits hold. Needs root and /dev/fuse.
class SlowMedium {
 public:
  SlowMedium(unsigned slowAfterMib, unsigned slowRate, bool endless = false);
  ~SlowMedium();
  SlowMedium(const SlowMedium&) = delete;
  SlowMedium& operator=(const SlowMedium&) = delete;

  const std::string& Error() const { return error_; }  // empty once mounted
  std::string operator/(const std::string& name) const { return folder_ / name; }
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  pid_t server_ = -1;
  std::string error_;
};

}  // namespace durchsatz::testing
