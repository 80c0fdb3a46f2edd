#pragma once

#include <string>

namespace durchsatz::os {

// Where this user's settings of the program belong: $XDG_CONFIG_HOME/durchsatz, or
// ~/.config/durchsatz where that is unset or not an absolute path (as the XDG rules say); on
// Windows the user's application data, %APPDATA%\Durchsatz. Empty when the system names no
// such place. Nothing is created.
std::string SettingsFolder();

// Makes the folder and the missing ones above it, for this user alone (the XDG rules ask
// for 0700); true when it is a folder afterwards.
bool MakeSettingsFolder(const std::string& folder);

}  // namespace durchsatz::os
