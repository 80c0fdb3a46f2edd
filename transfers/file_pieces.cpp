/*
 * Works out how many files a test needs under a file system's size limit, words the messages about
 * that limit, and removes a run's files afterwards. The arithmetic rests on whole blocks: the
 * limit is rounded down to blocks first, and the file count follows from that. An unknown limit
 * counts as one file, a limit below one block as none.
 */
#include "transfers/file_pieces.h"

#include "bench/block_size.h"
#include "bench/german_number.h"

namespace durchsatz {

std::string PieceName(const std::string& path, int piece) {
  return piece <= 1 ? path : path + "." + std::to_string(piece);
}

std::optional<std::int64_t> BlocksPerFile(std::optional<std::int64_t> largestFileBytes) {
  if (!largestFileBytes) return std::nullopt;
  return *largestFileBytes / kBlockBytes;
}

std::int64_t FilesNeeded(std::int64_t blocks, std::optional<std::int64_t> largestFileBytes) {
  const std::optional<std::int64_t> perFile = BlocksPerFile(largestFileBytes);
  if (!perFile) return 1;
  if (*perFile == 0) return 0;
  // Rounds up, so a partly filled last file counts: at 4095 blocks per file, 4096 blocks give
  // (4096 + 4094) / 4095 = 2.
  return blocks <= *perFile ? 1 : (blocks + *perFile - 1) / *perFile;
}

std::string FileLimitText(std::int64_t largestFileBytes) {
  const std::string limit =
      largestFileBytes < kBlockBytes
          ? GroupedNumber(static_cast<double>(largestFileBytes)) + " Bytes"
          : GroupedNumber(static_cast<double>(largestFileBytes / kBlockBytes)) + " MByte";
  return "Das Dateisystem erlaubt Dateien bis " + limit;
}

bool FileHoldsRequest(std::int64_t largestFileBytes, std::int64_t requestBytes) {
  return largestFileBytes / kBlockBytes * kBlockBytes >= requestBytes;
}

std::string BelowOneRequestText(std::int64_t largestFileBytes, std::int64_t requestBytes) {
  return FileLimitText(largestFileBytes) + "; ein Block braucht " +
         GroupedNumber(static_cast<double>(requestBytes)) + " Bytes";
}

Removal MadeFiles::RemoveAll() {
  Removal removal;
  for (const MadeFile& file : files_) {
    const os::IoStatus status = RemoveMadeFile(file);
    if (status.Code == 0) {
      ++removal.Removed;
    } else if (status.Code == io::kNotOurFile) {
      ++removal.LeftAlone;
    } else if (status.Code != io::kFileNotFound && removal.Failure.Code == 0) {
      // Later failures are not recorded, and FolderDetached belongs to this same file.
      removal.Failure = status;
      removal.FolderDetached = file.Folder && !file.Folder->StillAtPath();
    }
  }
  files_.clear();
  return removal;
}

}  // namespace durchsatz
