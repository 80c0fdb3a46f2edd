#include <windows.h>

#include <initializer_list>

#include "os/standard_streams.h"

namespace durchsatz::os {

// Windows hands out no handle by its number, so a missing one can take no file's place; the
// null device only gives what the program and the programs it starts ask for with
// GetStdHandle something to write to that fails as a missing handle did.
void OpenMissingStandardStreams() {
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (nothing != INVALID_HANDLE_VALUE) SetStdHandle(stream, nothing);
  }
}

}  // namespace durchsatz::os
