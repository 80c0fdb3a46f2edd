#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/test_path.h"

namespace durchsatz {

// The sentence that refuses a path no test can ever use, with its reason, in the words that
// the command line and the extended window both show; empty for a usable path. Looks at the
// path only: nothing is opened.
std::string TestPathRefusal(const std::string& path);

// The same sentence for what the system layer found at the path.
std::string TestPathRefusal(const std::string& path, const os::TestPathCheck& check);

// What the main window asks before a run takes over a file of `bytes` bytes that someone may
// still need; `shown` is the path as the window shows it.
std::string OverwriteQuestion(std::string_view shown, std::uint64_t bytes);

// The same question with the file's size already worded, as the extended window words every
// count ("5.000.000 Bytes").
std::string OverwriteQuestion(std::string_view shown, std::string_view size);

}  // namespace durchsatz
