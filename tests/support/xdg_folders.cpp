#include "tests/support/xdg_folders.h"

#include <cstdlib>
#include <filesystem>

namespace durchsatz::testing {

XdgFolders::XdgFolders() {
  namespace fs = std::filesystem;
  const fs::path config = folder_.Path() / "config";
  const fs::path runtime = folder_.Path() / "runtime";
  fs::create_directory(config);
  fs::create_directory(runtime);
  // Qt refuses a runtime folder that others may enter.
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace durchsatz::testing
