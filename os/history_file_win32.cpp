/*
 * Keeps a line-based history on disk through Win32 calls: it finds the folder, takes a lock across
 * processes, and appends to, reads, replaces or renames files. Locking is separate from the file
 * work: no call that reads or writes takes the lock itself, so a caller gets it first and keeps
 * the OwnedFile while it works. Failures come back as an IoStatus built from the thread's last
 * error, which has to be read before another system call overwrites it.
 */
#include <windows.h>

#include <ntsecapi.h>
#include <shlobj.h>

#include "os/history_file.h"
#include "os/os_win32.h"
#include "os/utf16_win32.h"

namespace durchsatz::os {
namespace {

constexpr int kLockPollMillis = 20;

IoStatus Failed() { return StatusOfFailedCall(GetLastError()); }

// A short write counts as a failure too, and gets a last error of its own so that Failed() has a
// reason to report.
bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return false;
  }
  if (written != bytes.size()) SetLastError(ERROR_DISK_FULL);
  return written == bytes.size();
}

bool EndsWithNewline(HANDLE file, LARGE_INTEGER size) {
  if (size.QuadPart == 0) return true;
  OVERLAPPED at{};
  // The offset is split into two 32-bit halves: a size of 0x100000001 gives last = 0x100000000, so
  // Offset 0 and OffsetHigh 1.
  const std::int64_t last = size.QuadPart - 1;
  at.Offset = static_cast<DWORD>(last);
  at.OffsetHigh = static_cast<DWORD>(last >> 32);
  char byte = 0;
  DWORD got = 0;
  return ReadFile(file, &byte, 1, &got, &at) && got == 1 && byte == '\n';
}

}  // namespace

// The local application data: a history of one machine's drives need not travel with a
// roaming profile.
std::string HistoryFolder() {
  wchar_t* folder = nullptr;
  std::string path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    path = Utf8(folder);
  }
  // The buffer is to be freed whether or not the call succeeded; freeing null does nothing.
  CoTaskMemFree(folder);
  return path.empty() ? "" : path + "\\Durchsatz";
}

IoStatus LockHistory(const std::string& lockFile, bool exclusive, OwnedFile& lock) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  OwnedFile file(CreateFileA(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A shared lock needs only read access, so a reader who may not write can still lock a file that
  // exists already.
  if (!file.IsOpen() && !exclusive) {
    file = OwnedFile(CreateFileA(lockFile.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file.IsOpen()) return Failed();
  const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  // Each try fails at once, so this loop bounds the wait: at attempt 5 about 100 ms have been
  // slept. Only a lock held by someone else is worth another try.
  for (int attempt = 0;; ++attempt) {
    OVERLAPPED whole{};
    if (LockFileEx(file.Get(), flags, 0, MAXDWORD, MAXDWORD, &whole)) break;
    if (GetLastError() != ERROR_LOCK_VIOLATION) return Failed();
    if (attempt * kLockPollMillis >= kLockWaitMillis) return Failed();
    Sleep(kLockPollMillis);
  }
  // The lock lasts as long as this handle stays open; on failure the caller's `lock` is left
  // untouched.
  lock = std::move(file);
  return {};
}

IoStatus AppendLine(const std::string& file, const std::string& line) {
  OwnedFile out(CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.IsOpen()) return Failed();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(out.Get(), &size)) return Failed();
  // After a last line cut off before its newline, the new record starts on a line of its own
  // instead of joining the fragment.
  const std::string bytes = EndsWithNewline(out.Get(), size) ? line : "\n" + line;
  // The one-byte read in EndsWithNewline moved the file pointer, so it is set explicitly to the
  // old end.
  if (!SetFilePointerEx(out.Get(), size, nullptr, FILE_BEGIN)) return Failed();
  if (!WriteAll(out.Get(), bytes)) {
    // Taken before the clean-up, whose calls may change the last error.
    const IoStatus failure = Failed();
    // What did land is a torn record; the readers would skip it, but it need not stay.
    if (SetFilePointerEx(out.Get(), size, nullptr, FILE_BEGIN)) SetEndOfFile(out.Get());
    return failure;
  }
  if (!FlushFileBuffers(out.Get())) return Failed();
  return out.Close();
}

IoStatus ReadWholeFile(const std::string& file, std::string& contents) {
  OwnedFile in(CreateFileA(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.IsOpen()) return Failed();
  // Cleared only once the file is open; a read that fails later leaves the part read so far.
  contents.clear();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.Get(), buffer, sizeof buffer, &got, nullptr)) return Failed();
    if (got == 0) return {};
    contents.append(buffer, got);
  }
}

IoStatus ReplaceWholeFile(const std::string& file, const std::string& contents) {
  // Beside the target, so the move stays on one volume; the process id keeps two processes off
  // each other's temporary file.
  const std::string temporary = file + ".neu-" + std::to_string(GetCurrentProcessId());
  OwnedFile out(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.IsOpen()) return Failed();
  IoStatus status;
  if (!WriteAll(out.Get(), contents) || !FlushFileBuffers(out.Get())) status = Failed();
  // Closed before the move, since a handle that shares nothing would block the rename. The first
  // failure is the one reported.
  if (const IoStatus closed = out.Close(); status.Code == 0) status = closed;
  if (status.Code == 0 && !MoveFileExA(temporary.c_str(), file.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    status = Failed();
  }
  // The target still has its old contents here, so only the temporary file goes.
  if (status.Code != 0) DeleteFileA(temporary.c_str());
  return status;
}

IoStatus RenameToNewName(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return Failed();
  return {};
}

std::string HostName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return "";
  return name;
}

// The system's generator as advapi32 offers it, which the program links already.
bool RandomBytes(void* buffer, std::size_t size) {
  return RtlGenRandom(buffer, static_cast<ULONG>(size)) != FALSE;
}

}  // namespace durchsatz::os
