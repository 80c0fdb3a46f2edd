#include <windows.h>

#include <deque>
#include <vector>

#include "bench/failures.h"
#include "os/os_win32.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

constexpr ULONG kEntriesPerWait = 64;

// Every request completes through the port, also one that the system finished at once, so
// that there is one way a slot comes back. The file is opened a second time for overlapped
// transfers, with the first handle's access and sharing: the first one keeps the checks of
// the open and its flags.
class CompletionPortQueue : public RequestQueue {
 public:
  CompletionPortQueue(os::FileHandle file, const QueueSetup& setup)
      : slots_(static_cast<std::size_t>(setup.Depth)) {
    DWORD flags = FILE_FLAG_OVERLAPPED;
    if (setup.Direct) flags |= FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;
    file_ =
        ReOpenFile(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, flags);
    if (file_ == INVALID_HANDLE_VALUE) Refuse();
    port_ = CreateIoCompletionPort(file_, nullptr, 0, 1);
    if (port_ == nullptr) Refuse();
    if (setup.Direction == Transfer::Write) SetLength(setup.FileBytes);
  }
  ~CompletionPortQueue() override {
    CancelAll();
    if (port_ != nullptr) CloseHandle(port_);
    CloseHandle(file_);
  }
  CompletionPortQueue(const CompletionPortQueue&) = delete;
  CompletionPortQueue& operator=(const CompletionPortQueue&) = delete;

  os::IoStatus Submit(int slot, Transfer transfer, std::int64_t offset,
                      std::span<std::byte> data) override {
    OVERLAPPED& request = slots_[static_cast<std::size_t>(slot)];
    request = {};
    request.Offset = static_cast<DWORD>(offset);
    request.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const auto bytes = static_cast<DWORD>(data.size());
    const BOOL started = transfer == Transfer::Write
                             ? WriteFile(file_, data.data(), bytes, nullptr, &request)
                             : ReadFile(file_, data.data(), bytes, nullptr, &request);
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    if (started || error == ERROR_IO_PENDING) {
      ++inFlight_;
      return {};
    }
    // A read that starts at the end: nothing comes through the port, and nothing was read.
    if (error == ERROR_HANDLE_EOF) {
      ready_.push_back({slot, {}, 0});
      return {};
    }
    return os::StatusOfFailedCall(error);
  }

  Completion WaitOne() override {
    if (ready_.empty()) Collect();
    const Completion completion = ready_.front();
    ready_.pop_front();
    return completion;
  }

  void CancelAll() override {
    if (inFlight_ > 0) CancelIoEx(file_, nullptr);
    while (inFlight_ > 0) Collect();
    ready_.clear();
  }

  const char* Engine() const override { return "iocp"; }

 private:
  [[noreturn]] void Refuse() {
    const os::IoStatus failure = os::StatusOfFailedCall(GetLastError());
    if (port_ != nullptr) CloseHandle(port_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    throw EInOutError(failure.Code, os::ReasonText(failure.SystemError));
  }

  // A write that makes the file longer runs synchronously on Windows, however it was asked
  // for; so the file gets its whole length before the clock starts. Where the file system
  // will not make it that long (a limit of its file size that the run finds only by writing,
  // or too little room), the writes lengthen it as they come and meet the refusal there.
  void SetLength(std::int64_t bytes) {
    LARGE_INTEGER length;
    length.QuadPart = bytes;
    if (SetFilePointerEx(file_, length, nullptr, FILE_BEGIN) && SetEndOfFile(file_)) return;
    length.QuadPart = 0;
    if (!SetFilePointerEx(file_, length, nullptr, FILE_BEGIN)) Refuse();
  }

  // Takes what the port has, at least one completion.
  void Collect() {
    OVERLAPPED_ENTRY entries[kEntriesPerWait];
    ULONG count = 0;
    if (!GetQueuedCompletionStatusEx(port_, entries, kEntriesPerWait, &count, INFINITE, FALSE)) {
      ready_.push_back({0, os::StatusOfFailedCall(GetLastError()), 0});
      inFlight_ = 0;  // the port is unusable; nothing more will come
      return;
    }
    for (ULONG i = 0; i < count; ++i) {
      OVERLAPPED* request = entries[i].lpOverlapped;
      const int slot = static_cast<int>(request - slots_.data());
      DWORD bytes = 0;
      const DWORD error =
          GetOverlappedResult(file_, request, &bytes, FALSE) ? ERROR_SUCCESS : GetLastError();
      if (error == ERROR_SUCCESS || error == ERROR_HANDLE_EOF) {
        ready_.push_back({slot, {}, bytes});
      } else {
        ready_.push_back({slot, os::StatusOfFailedCall(error), 0});
      }
      --inFlight_;
    }
  }

  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE port_ = nullptr;
  std::vector<OVERLAPPED> slots_;
  std::deque<Completion> ready_;
  int inFlight_ = 0;
};

}  // namespace

QueueChoice MakeRequestQueue(os::FileHandle file, const QueueSetup& setup) {
  if (setup.Depth <= 1) return {MakeSyncQueue(file, setup.Depth), ""};
  return {std::make_unique<CompletionPortQueue>(file, setup), ""};
}

}  // namespace durchsatz
