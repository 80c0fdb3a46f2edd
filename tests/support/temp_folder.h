#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/sweeper.h"

namespace durchsatz::testing {

// A fresh folder below the system's temporary folder, removed with everything in it, also
// when a time limit kills the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::optional<Sweeper> sweeper_;  // after the folder's removal, its sweeper ends
};

}  // namespace durchsatz::testing
