#pragma once

#include <string>

// The extended window speaks to the system in UTF-16, whatever the process's code page, so
// that a volume label or a path in any script comes through.
std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const std::wstring& wide);
