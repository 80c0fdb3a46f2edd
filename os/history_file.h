#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"
#include "os/owned_file.h"

// The file calls of the kept runs' history: a file of lines that several programs append to
// at once, each line whole or not at all, under a lock that every writer takes.
namespace durchsatz::os {

// Where this user's history belongs: $XDG_DATA_HOME/durchsatz, or ~/.local/share/durchsatz
// where that is unset or not an absolute path; on Windows the user's local application data,
// %LOCALAPPDATA%\Durchsatz. Empty when the system names no such place. Nothing is created.
std::string HistoryFolder();

// How long a program waits for the lock that another holds before it gives up.
constexpr int kLockWaitMillis = 10000;

// Opens (and makes, for this user alone) the lock file and waits until this process holds
// it: exclusive for a writer, shared for a reader; after kLockWaitMillis it gives up with the
// system's code of a lock held elsewhere. The lock ends when `lock` is closed.
IoStatus LockHistory(const std::string& lockFile, bool exclusive, OwnedFile& lock);

// Appends `line` (which ends in a newline) to the file, made for this user alone when it is
// missing, in one write, and flushes it to the medium. A line that the last writer left torn
// gets its newline first, in the same write, so that it stays as it was and the new line
// stands on its own; a write that ends short is cut off again. Call it under the lock.
IoStatus AppendLine(const std::string& file, const std::string& line);

// The whole file; a missing file is code 2 (file not found).
IoStatus ReadWholeFile(const std::string& file, std::string& contents);

// Replaces the file with `contents`: written under a temporary name beside it, flushed and
// renamed over it, so that a reader finds the old file or the new one, never a part.
IoStatus ReplaceWholeFile(const std::string& file, const std::string& contents);

// Renames the file to a name where no file is; code 80 (file exists) where one is.
IoStatus RenameToNewName(const std::string& from, const std::string& to);

// This machine's name, as the network knows it; empty where the system does not say.
std::string HostName();

// Random bytes from the system's generator; false where it gave none.
bool RandomBytes(void* buffer, std::size_t size);

}  // namespace durchsatz::os
