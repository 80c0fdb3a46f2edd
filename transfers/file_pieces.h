#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/test_file.h"
#include "os/os.h"

namespace durchsatz {

// A test larger than one file may grow on its file system (FAT: 4 GiB - 1) goes into several
// files beside the named one, written and read in turn as one run. The first is the named
// file itself, the others take its name with ".2", ".3", … appended.
std::string PieceName(const std::string& path, int piece);  // piece counts from 1

// Whole blocks one file takes where the file system's limit is known; std::nullopt where it
// is not (each file then takes what is left until it stops growing). 0 when not even one
// block fits.
std::optional<std::int64_t> BlocksPerFile(std::optional<std::int64_t> largestFileBytes);

// How many files the test takes where the limit is known beforehand; 0 when none can work.
std::int64_t FilesNeeded(std::int64_t blocks, std::optional<std::int64_t> largestFileBytes);

// "Das Dateisystem erlaubt Dateien bis 4.095 MByte": the limit in whole MByte, or in bytes
// where it is less than one.
std::string FileLimitText(std::int64_t largestFileBytes);

// Whether a file that the file system lets grow to `largestFileBytes` holds a request of
// `requestBytes` in the whole blocks it is written in.
bool FileHoldsRequest(std::int64_t largestFileBytes, std::int64_t requestBytes);

// "Das Dateisystem erlaubt Dateien bis 524.288 Bytes; ein Block braucht 1.048.576 Bytes":
// no number of files serves a test whose requests are larger than one file may be.
std::string BelowOneRequestText(std::int64_t largestFileBytes, std::int64_t requestBytes);

// What removing a run's files came to.
struct Removal {
  int Removed = 0;    // files removed
  int LeftAlone = 0;  // names that another file had taken meanwhile, left as they are
  // The first failure other than "not there" (a run's own delete may have come first).
  os::IoStatus Failure;
  // Where that failed file's folder is no longer at its path (its medium was unmounted,
  // lazily, as desktops do when a stick is pulled): the file stays there.
  bool FolderDetached = false;
};

// The files a run made, in order, so that whatever ends it can take them away again.
class MadeFiles {
 public:
  void Add(MadeFile file) { files_.push_back(std::move(file)); }
  int Count() const { return static_cast<int>(files_.size()); }
  // Removes each that is still there as the run made it, and forgets them all.
  Removal RemoveAll();

 private:
  std::vector<MadeFile> files_;
};

}  // namespace durchsatz
