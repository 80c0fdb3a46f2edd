#pragma once

#include <string>

namespace durchsatz {

// The Qt platform the window is to start on, to be passed as "-platform"; empty where the
// user's own choice (QT_QPA_PLATFORM) stands. Throws Exception when the window could start
// on none: no reachable display, or no Qt plugin for the platform, where Qt would abort.
std::string ChoosePlatform();

}  // namespace durchsatz
