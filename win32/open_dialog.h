#pragma once

#include <windows.h>

#include <string>

// The system's Explorer-style file-open dialog. It opens with the last confirmed path in its
// name box, accepts a name that does not exist yet, and places itself on the owner's monitor,
// centred across and a third of the free height down.
class TOpenDialog {
 public:
  // True when the user confirmed a file; FileName then holds its full path.
  bool Execute(HWND owner);

  std::string FileName;  // empty until the first confirmed choice
};
