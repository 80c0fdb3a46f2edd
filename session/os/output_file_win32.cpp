#include <windows.h>

#include <utility>

#include "os/os.h"
#include "os/os_win32.h"
#include "os/owned_file.h"
#include "session/os/interrupt.h"
#include "session/os/output_file.h"

namespace durchsatz {
namespace {

std::string Reason(DWORD error) {
  const std::string reason = os::ReasonText(static_cast<int>(error));
  return reason.empty() ? "Fehler " + std::to_string(error) : reason;
}

std::string TemporarySuffix() { return "." + std::to_string(GetCurrentProcessId()) + ".tmp"; }

bool SameFile(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a, b;
  return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + TemporarySuffix()) {
  // CON, NUL, COM1 and \\.\ names are devices in every folder: written into, a device loses
  // what it holds; the temporary name beside them would be one too.
  if (os::IsDeviceNamespacePath(path_) || os::IsReservedDeviceName(path_)) {
    refused_ = SpecialFile::Device;
    return;
  }
  const DWORD attributes = GetFileAttributesA(path_.c_str());
  // The move at the end would fail on a folder; better said now than after the run.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error_ = Reason(ERROR_ACCESS_DENIED);
    return;
  }
  // Shared for deleting, so that a stop from another thread (the console's Ctrl-C handler)
  // can remove it while it is open; and for a look at its identity (Replaces).
  file_ = os::OwnedFile(CreateFileA(temporary_.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.IsOpen()) {
    error_ = Reason(GetLastError());
    return;
  }
  session_os::RemoveOnImmediateEnd(temporary_);
}

OutputFile::~OutputFile() {
  if (!file_.IsOpen()) return;
  file_.Close();
  Discard();
}

void OutputFile::Discard() {
  DeleteFileA(temporary_.c_str());
  session_os::ForgetOnImmediateEnd(temporary_);
}

bool OutputFile::Replaces(const std::string& path) const {
  if (!file_.IsOpen()) return false;
  const os::OwnedFile there(CreateFileA(
      (path + TemporarySuffix()).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return there.IsOpen() && SameFile(file_.Get(), there.Get());
}

bool OutputFile::Commit(std::string_view text) {
  if (!file_.IsOpen()) return false;
  while (!text.empty()) {
    const DWORD piece = text.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file_.Get(), text.data(), piece, &written, nullptr) || written == 0) {
      error_ = Reason(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
      return false;
    }
    text.remove_prefix(written);
  }
  // On the medium before the move, so that a crash leaves the old file or the whole new one.
  const BOOL flushed = FlushFileBuffers(file_.Get());
  const DWORD flushError = GetLastError();
  const os::IoStatus closed = file_.Close();
  if (!flushed || closed.Code != 0 ||
      !MoveFileExA(temporary_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error_ = Reason(!flushed           ? flushError
                    : closed.Code != 0 ? static_cast<DWORD>(closed.SystemError)
                                       : GetLastError());
    Discard();
    return false;
  }
  session_os::ForgetOnImmediateEnd(temporary_);
  return true;
}

}  // namespace durchsatz
