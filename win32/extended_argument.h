#pragma once

// Whether the program's command line asks for the extended window: `--erweitert` as one of
// the arguments after the program's name, as the Start-menu shortcut passes it. The rules of
// the command line are the system's (quotes, backslashes).
bool AsksForExtendedWindow(const wchar_t* commandLine);

inline constexpr const wchar_t* kExtendedArgument = L"--erweitert";
