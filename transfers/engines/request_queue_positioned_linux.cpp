#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "os/os_linux.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

// One request at a time, each at its own offset with pwrite and pread: the shortest way from
// a request to the device, for depth 1 at places in any order.
class PositionedQueue : public RequestQueue {
 public:
  explicit PositionedQueue(std::span<const os::FileHandle> files)
      : files_(files.begin(), files.end()) {}

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    const os::FileHandle file = files_[static_cast<std::size_t>(place.File)];
    ssize_t moved;
    do {
      moved = transfer == Transfer::Write ? pwrite(file, data.data(), data.size(), place.Offset)
                                          : pread(file, data.data(), data.size(), place.Offset);
    } while (moved < 0 && errno == EINTR);
    if (moved < 0) {
      finished_.push_back({slot, os::StatusOfFailedCall(errno), 0});
    } else {
      finished_.push_back({slot, {}, static_cast<std::size_t>(moved)});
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
