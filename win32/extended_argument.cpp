/*
 * Looks for one exact, case-sensitive switch in the split command line; a line that cannot be
 * split counts as not asking.
 */
#include "win32/extended_argument.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

bool AsksForExtendedWindow(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return false;
  bool asked = false;
  for (int i = 1; i < count; ++i) {
    if (std::wcscmp(arguments[i], kExtendedArgument) == 0) asked = true;
  }
  LocalFree(arguments);
  return asked;
}
