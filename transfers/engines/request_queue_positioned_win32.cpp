#include <windows.h>

#include <deque>
#include <vector>

#include "os/os_win32.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

// One request at a time, each at its own offset: an OVERLAPPED on a handle opened without
// FILE_FLAG_OVERLAPPED only carries the offset, and the call returns when the transfer is done.
class PositionedQueue : public RequestQueue {
 public:
  explicit PositionedQueue(std::span<const os::FileHandle> files)
      : files_(files.begin(), files.end()) {}

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    const os::FileHandle file = files_[static_cast<std::size_t>(place.File)];
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(place.Offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(place.Offset) >> 32);
    const auto bytes = static_cast<DWORD>(data.size());
    DWORD moved = 0;
    const BOOL done = transfer == Transfer::Write ? WriteFile(file, data.data(), bytes, &moved, &at)
                                                  : ReadFile(file, data.data(), bytes, &moved, &at);
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (done || error == ERROR_HANDLE_EOF) {
      finished_.push_back({slot, {}, moved});
    } else {
      finished_.push_back({slot, os::StatusOfFailedCall(error), 0});
    }
    return {};
  }

  Completion WaitOne() override {
    const Completion done = finished_.front();
    finished_.pop_front();
    return done;
  }

  void CancelAll() override { finished_.clear(); }
  const char* Engine() const override { return "sync"; }

 private:
  std::vector<os::FileHandle> files_;
  std::deque<Completion> finished_;
};

}  // namespace

std::unique_ptr<RequestQueue> MakePositionedQueue(std::span<const os::FileHandle> files) {
  return std::make_unique<PositionedQueue>(files);
}

}  // namespace durchsatz
