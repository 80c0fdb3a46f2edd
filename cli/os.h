#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The system calls that only the command line makes: where the test file lies, what is
// already there, and the console it writes to. The measurement's own are in bench/os.h.
namespace durchsatz::os {

// The share of the file's pages in the page cache; std::nullopt where the system won't say.
std::optional<double> CachedFraction(const std::string& name);
std::string FileSystemType(const std::string& name);  // of the file system holding the path
std::string DeviceName(const std::string& name);      // the device or volume holding it, or ""

// Makes the console, if standard output is one, show the UTF-8 texts as such.
void UseUtf8Console();
// True when standard output is a terminal that can redraw the live status lines; a Windows
// console is told to obey the escape sequences that redraw them.
bool OutputIsLiveTerminal();

}  // namespace durchsatz::os
