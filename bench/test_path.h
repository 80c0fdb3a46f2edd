#pragma once

#include <string>

#include "os/test_path.h"

namespace durchsatz {

// The sentence that refuses a path no test can ever use, with its reason, in the words that
// the command line and the extended window both show; empty for a usable path. Looks at the
// path only: nothing is opened.
std::string TestPathRefusal(const std::string& path);

// The same sentence for what the system layer found at the path.
std::string TestPathRefusal(const std::string& path, const os::TestPathCheck& check);

}  // namespace durchsatz
