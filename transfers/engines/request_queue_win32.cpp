#include <windows.h>

#include <deque>
#include <utility>
#include <vector>

#include "os/os_win32.h"
#include "os/owned_file.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

constexpr ULONG kEntriesPerWait = 64;

// Every request completes through the port, also one that the system finished at once, so
// that there is one way a slot comes back. Each file is opened a second time for overlapped
// transfers, with the first handle's access and sharing: the first one keeps the checks of
// the open and its flags. All of them complete through the one port.
class CompletionPortQueue : public RequestQueue {
 public:
  explicit CompletionPortQueue(int depth)
      : slots_(static_cast<std::size_t>(depth)), slotFiles_(static_cast<std::size_t>(depth)) {}
  // Why the files could not be made ready, if they could not; what was opened until then
  // is closed by its owners with the engine.
  os::IoStatus Open(std::span<const os::FileHandle> files, const QueueSetup& setup) {
    DWORD flags = FILE_FLAG_OVERLAPPED;
    if (setup.Direct) flags |= FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;
    for (const os::FileHandle file : files) {
      os::OwnedFile overlapped(ReOpenFile(file, GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, flags));
      if (!overlapped.IsOpen()) return LastError();
      files_.push_back(std::move(overlapped));
      // The port is made with the first file; each later file joins it, and the call gives
      // back the same port, which must not be owned twice.
      const HANDLE port = CreateIoCompletionPort(files_.back().Get(), port_.Get(), 0, 1);
      if (port == nullptr) return LastError();
      if (!port_.IsOpen()) port_ = os::OwnedFile(port);
    }
    if (setup.Direction == Transfer::Write && setup.FileBytes > 0) {
      return SetLength(setup.FileBytes);
    }
    return {};
  }
  // The requests in flight end before their slots and handles go; the owners close the
  // port, then the files.
  ~CompletionPortQueue() override { CancelAll(); }
  CompletionPortQueue(const CompletionPortQueue&) = delete;
  CompletionPortQueue& operator=(const CompletionPortQueue&) = delete;

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    OVERLAPPED& request = slots_[static_cast<std::size_t>(slot)];
    const HANDLE file = files_[static_cast<std::size_t>(place.File)].Get();
    slotFiles_[static_cast<std::size_t>(slot)] = file;
    request = {};
    request.Offset = static_cast<DWORD>(place.Offset);
    request.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(place.Offset) >> 32);
    const auto bytes = static_cast<DWORD>(data.size());
    const BOOL started = transfer == Transfer::Write
                             ? WriteFile(file, data.data(), bytes, nullptr, &request)
                             : ReadFile(file, data.data(), bytes, nullptr, &request);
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
    if (inFlight_ > 0) {
      for (const os::OwnedFile& file : files_) CancelIoEx(file.Get(), nullptr);
    }
    while (inFlight_ > 0) Collect();
    ready_.clear();
  }

  const char* Engine() const override { return "iocp"; }

 private:
  static os::IoStatus LastError() { return os::StatusOfFailedCall(GetLastError()); }

  // A write that makes the file longer runs synchronously on Windows, however it was asked
  // for; so the file gets its whole length before the clock starts. Where the file system
  // will not make it that long (a limit of its file size that the run finds only by writing,
  // or too little room), the writes lengthen it as they come and meet the refusal there.
  os::IoStatus SetLength(std::int64_t bytes) {
    const HANDLE file = files_.front().Get();
    LARGE_INTEGER length;
    length.QuadPart = bytes;
    if (SetFilePointerEx(file, length, nullptr, FILE_BEGIN) && SetEndOfFile(file)) return {};
    length.QuadPart = 0;
    if (!SetFilePointerEx(file, length, nullptr, FILE_BEGIN)) return LastError();
    return {};
  }

  // Takes what the port has, at least one completion.
  void Collect() {
    OVERLAPPED_ENTRY entries[kEntriesPerWait];
    ULONG count = 0;
    if (!GetQueuedCompletionStatusEx(port_.Get(), entries, kEntriesPerWait, &count, INFINITE,
                                     FALSE)) {
      ready_.push_back({0, os::StatusOfFailedCall(GetLastError()), 0});
      inFlight_ = 0;  // the port is unusable; nothing more will come
      return;
    }
    for (ULONG i = 0; i < count; ++i) {
      OVERLAPPED* request = entries[i].lpOverlapped;
      const int slot = static_cast<int>(request - slots_.data());
      DWORD bytes = 0;
      const DWORD error =
          GetOverlappedResult(slotFiles_[static_cast<std::size_t>(slot)], request, &bytes, FALSE)
              ? ERROR_SUCCESS
              : GetLastError();
      if (error == ERROR_SUCCESS || error == ERROR_HANDLE_EOF) {
        ready_.push_back({slot, {}, bytes});
      } else {
        ready_.push_back({slot, os::StatusOfFailedCall(error), 0});
      }
      --inFlight_;
    }
  }

  std::vector<os::OwnedFile> files_;  // the overlapped handles, in the order of the files given
  os::OwnedFile port_;
  std::vector<OVERLAPPED> slots_;
  std::vector<HANDLE> slotFiles_;  // the file of each slot's request
  std::deque<Completion> ready_;
  int inFlight_ = 0;
};

}  // namespace

QueueChoice MakeRequestQueue(std::span<const os::FileHandle> files, const QueueSetup& setup) {
  if (setup.Depth <= 1) return MakeSyncQueue(files.front());
  auto queue = std::make_unique<CompletionPortQueue>(setup.Depth);
  const os::IoStatus readiness = queue->Open(files, setup);
  return ChoiceOf(std::move(queue), readiness);
}

}  // namespace durchsatz
