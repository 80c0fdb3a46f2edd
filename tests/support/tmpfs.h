#pragma once

#include <string>

#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// A small tmpfs of its own, mounted on a temporary folder for the life of the object: a
// real file system that fills up or refuses writes. Mounting needs root; without it the
// fixture that asks for one fails and says so.
class Tmpfs {
 public:
  Tmpfs(const std::string& size, bool readOnly = false);
  ~Tmpfs();
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string error_;
};

// Why a test that needs root cannot run here, or empty when it can.
std::string WhyNotRoot();

}  // namespace durchsatz::testing
