#pragma once

#include <string>

// The title the program goes by, from the full path of its own file: what follows the last
// backslash, cut at the first period, every character after the first in lower case
// ("D:\Tools\DISK.SPEED.V2.EXE" gives "Disk"). The searches step over double-byte characters,
// so the second half of one never counts as a backslash or a period.
std::string ApplicationTitle(std::string programPath);

// The title of the running program (its module file name), at most 255 characters.
std::string ProgramTitle();
