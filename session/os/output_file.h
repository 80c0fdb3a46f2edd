#pragma once

#include <string>
#include <string_view>

#include "os/owned_file.h"

namespace durchsatz {

// What stands at an output's path that no output may replace or write into.
// What an output path is where it is no ordinary file of a medium. InDeviceFolder: a name in the
// system's device folder that is no device, where a file would live in memory; PseudoFiles: one
// of the kernel's pseudo file systems, whose files are settings.
enum class SpecialFile { None, Device, Pipe, Socket, Other, InDeviceFolder, PseudoFiles };

// A file that appears at its path whole or not at all. The constructor creates it under a
// temporary name in the same folder, so that a path that cannot be written is known before
// anything is measured; Commit writes it, flushes it to the medium and renames it over the
// path. An existing regular file there is replaced, a link to one keeps pointing at the new
// contents. Devices, pipes, sockets and links to them are refused: writing into them would
// overwrite what they hold (a disk's partition table) or wait for a reader that never comes.
// Only a stream the caller opened for the program and named by its descriptor
// (/dev/stdout, /dev/stderr, /dev/fd/N) is written into as it is.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The system's reason why the file cannot be created or written; empty while all is well.
  const std::string& Error() const { return error_; }
  // The path the file will take: the one given, or what a link there points to.
  const std::string& Target() const { return path_; }
  // What refused the path before anything was created; SpecialFile::None where nothing did.
  SpecialFile Refused() const { return refused_; }
  // Where the refused path is a link, what it points to; else empty.
  const std::string& LinkTarget() const { return linkTarget_; }
  // True when the file this output will become is the one at `path`, however either is
  // spelt (another folder name for the same folder, a case-folding file system).
  bool Replaces(const std::string& path) const;
  // Writes all of `text`, closes the file and puts it at its path; false with Error().
  bool Commit(std::string_view text);

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  std::string error_;
  SpecialFile refused_ = SpecialFile::None;
  std::string linkTarget_;
  os::OwnedFile file_;  // the temporary file, or the caller's stream; none once closed
#ifndef _WIN32
  bool inPlace_ = false;  // written straight into the caller's stream, without a temporary
#endif
};

// The sentence for an output that cannot be created, after `named` ("Die Datei „a.csv“
// (--trace)"): the refusal of a special file, else the system's reason.
std::string CreateFailure(const OutputFile& file, const std::string& named);

}  // namespace durchsatz
