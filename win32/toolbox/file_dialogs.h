#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The user's home folder, or empty where the system does not say it.
std::string HomeFolder();

// The test file, starting from current; none where the user cancels.
std::optional<std::string> ChooseTestFile(HWND owner, const std::string& current);

// The common name of the chart's, the picture's and the result's file, without an extension;
// none where the user cancels.
std::optional<std::string> ChooseSaveBase(HWND owner);

// Where the profile's picture goes, the dialog having asked before it replaces a file; none
// where the user cancels.
std::optional<std::string> ChooseProfilePicture(HWND owner);
