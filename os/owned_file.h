#pragma once

#include "os/os.h"

namespace durchsatz::os {

#ifdef _WIN32
inline const FileHandle kNoFile = nullptr;
#else
inline constexpr FileHandle kNoFile = -1;
#endif

// Owns one open file (a descriptor, on Windows a HANDLE) and closes it exactly once. The
// destructor closes quietly, for paths that leave early; where the outcome of the close
// matters (an output whose last data a network file system reports only then), call Close.
class OwnedFile {
 public:
  OwnedFile() noexcept = default;                                      // owns nothing
  explicit OwnedFile(FileHandle handle) noexcept : handle_(handle) {}  // takes it over
  ~OwnedFile();  // closes what it owns; an error there has no one left to tell
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  OwnedFile(OwnedFile&& other) noexcept : handle_(other.Release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept;  // closes what this owned before

  // Whether a file is owned; an invalid handle (-1, on Windows also null) owns nothing.
  bool IsOpen() const noexcept;
  FileHandle Get() const noexcept { return handle_; }  // for the calls; stays owned here
  FileHandle Release() noexcept;                       // hands the file over without closing it
  // Closes the file and says how; afterwards nothing is owned, whatever the outcome, since
  // neither system leaves a handle usable after a failed close.
  IoStatus Close() noexcept;

 private:
  FileHandle handle_ = kNoFile;
};

}  // namespace durchsatz::os
