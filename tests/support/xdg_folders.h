#pragma once

#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at fresh folders of this process for its
// lifetime, so that Qt leaves no settings in the user's home and no runtime folder in the
// system's temporary folder behind.
class XdgFolders {
 public:
  XdgFolders();

 private:
  TempFolder folder_;
};

}  // namespace durchsatz::testing
