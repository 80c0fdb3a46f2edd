#include <unistd.h>

#include <cerrno>
#include <deque>

#include "os/os_linux.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

// One request at a time, each at its own offset with pwrite and pread: the shortest way from
// a request to the device, for depth 1 at offsets in any order.
class PositionedQueue : public RequestQueue {
 public:
  explicit PositionedQueue(os::FileHandle file) : file_(file) {}

  os::IoStatus Submit(int slot, Transfer transfer, std::int64_t offset,
                      std::span<std::byte> data) override {
    ssize_t moved;
    do {
      moved = transfer == Transfer::Write ? pwrite(file_, data.data(), data.size(), offset)
                                          : pread(file_, data.data(), data.size(), offset);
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
  os::FileHandle file_;
  std::deque<Completion> finished_;
};

}  // namespace

std::unique_ptr<RequestQueue> MakePositionedQueue(os::FileHandle file) {
  return std::make_unique<PositionedQueue>(file);
}

}  // namespace durchsatz
