#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// One of our own FUSE file systems (a program of tests/support), mounted on a temporary folder
// for the life of the object and served in the foreground by a child process, which ends with
// the test process however that ends. Needs root and /dev/fuse.
class FuseMedium {
 public:
  FuseMedium(const std::string& program, const std::vector<std::string>& options);
  ~FuseMedium();
  FuseMedium(const FuseMedium&) = delete;
  FuseMedium& operator=(const FuseMedium&) = delete;

  const std::string& Error() const { return error_; }  // empty once mounted
  std::string operator/(const std::string& name) const { return folder_ / name; }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  // Ends the server at once, as pulling a stick ends its device: whatever is still open on the
  // mount, or reached through it, fails from then on.
  void Pull();

 private:
  TempFolder folder_;
  pid_t server_ = -1;
  std::string error_;
};

}  // namespace durchsatz::testing
