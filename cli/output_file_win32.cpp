#include <windows.h>

#include <utility>

#include "cli/os/interrupt.h"
#include "cli/output_file.h"
#include "os/os.h"
#include "os/os_win32.h"

namespace durchsatz {
namespace {

std::string Reason(DWORD error) {
  const std::string reason = os::ReasonText(static_cast<int>(error));
  return reason.empty() ? "Fehler " + std::to_string(error) : reason;
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      temporary_(path_ + "." + std::to_string(GetCurrentProcessId()) + ".tmp") {
  // CON, NUL and \\.\ names are devices in every folder: the temporary name beside them
  // would be one too, and the move at the end would fail after the whole run.
  if (os::IsDeviceNamespacePath(path_) || os::IsReservedDeviceName(path_)) {
    error_ = Reason(ERROR_ACCESS_DENIED);
    return;
  }
  const DWORD attributes = GetFileAttributesA(path_.c_str());
  // The move at the end would fail on a folder; better said now than after the run.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error_ = Reason(ERROR_ACCESS_DENIED);
    return;
  }
  HANDLE handle = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = Reason(GetLastError());
  } else {
    handle_ = handle;
    cli_os::RemoveOnImmediateEnd(temporary_);
  }
}

OutputFile::~OutputFile() {
  if (handle_ != nullptr) {
    CloseHandle(handle_);
    DeleteFileA(temporary_.c_str());
  }
  cli_os::ForgetOnImmediateEnd(temporary_);
}

bool OutputFile::Commit(std::string_view text) {
  if (handle_ == nullptr) return false;
  while (!text.empty()) {
    const DWORD piece = text.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(handle_, text.data(), piece, &written, nullptr) || written == 0) {
      error_ = Reason(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
      return false;
    }
    text.remove_prefix(written);
  }
  const BOOL closed = CloseHandle(handle_);
  handle_ = nullptr;
  const bool moved =
      closed && MoveFileExA(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!moved) {
    error_ = Reason(GetLastError());
    DeleteFileA(temporary_.c_str());
  }
  cli_os::ForgetOnImmediateEnd(temporary_);
  return moved;
}

}  // namespace durchsatz
