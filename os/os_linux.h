#pragma once

#include <cstdint>
#include <string_view>

#include "os/os.h"

// The POSIX side of the system layer, exposed for its tests.
namespace durchsatz::os {

// errno as the Windows system error number. ENOENT is 2 (file not found) only when the
// folder exists, else 3 (path not found).
std::int32_t WindowsErrorFromErrno(int error, bool folderExists);

// How a file call made outside this layer (an engine's request) ended, from its errno.
IoStatus StatusOfFailedCall(int error);

// The six Windows-style time items, derived from what nl_langinfo says of the locale.
LocaleTimeItems LocaleTimeItemsFromLangInfo(std::string_view timeFormat,
                                            std::string_view amPmFormat, std::string_view am,
                                            std::string_view pm);

}  // namespace durchsatz::os
