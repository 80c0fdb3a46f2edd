/*
 * Builds a message from the exception, the program's file name and a code offset, and shows it
 * without needing any window of the program.
 */
#include "win32/last_resort.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/failure_report.h"

namespace {

std::string ModuleName() {
  std::vector<char> path(32768);
  GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  const std::string whole = path.data();
  // Without a backslash the search gives npos, and npos + 1 wraps to 0, which keeps the whole
  // text.
  return whole.substr(whole.find_last_of('\\') + 1);
}

// Where in the program the report was made, as an offset into the program's image.
std::uint32_t Place(const void* address) {
  // Subtracting the load address makes the offset independent of where the image was loaded.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
}

}  // namespace

int ReportStartupFailure(const std::exception& failure) {
  const std::string text = durchsatz::DescribeFailure(failure).LastResortText(
      ModuleName(), Place(__builtin_return_address(0)));
  MessageBoxA(nullptr, text.c_str(), "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return 1;
}
