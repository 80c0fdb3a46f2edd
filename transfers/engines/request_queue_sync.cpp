#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "os/positioned_io.h"
#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

// Does each request's transfer as it is submitted and hands the completions back in order.
// At the file's position it moves exactly one block after the other, with the calls the
// window's run makes; at each request's own place, requests may come in any order and from
// several threads on the same files.
class SyncQueue : public RequestQueue {
 public:
  SyncQueue(std::span<const os::FileHandle> files, bool atPlaces)
      : files_(files.begin(), files.end()), atPlaces_(atPlaces) {}

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    Completion done{slot, {}, 0};
    done.Status = Move(transfer, place, data, done.Bytes);
    finished_.push_back(done);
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
  os::IoStatus Move(Transfer transfer, Place place, std::span<std::byte> data,
                    std::size_t& moved) const {
    const os::FileHandle file = files_[static_cast<std::size_t>(place.File)];
    if (!atPlaces_) {
      return transfer == Transfer::Write ? os::WriteToFile(file, data.data(), data.size(), moved)
                                         : os::ReadFromFile(file, data.data(), data.size(), moved);
    }
    return transfer == Transfer::Write
               ? os::WriteToFileAt(file, data.data(), data.size(), place.Offset, moved)
               : os::ReadFromFileAt(file, data.data(), data.size(), place.Offset, moved);
  }

  std::vector<os::FileHandle> files_;
  bool atPlaces_;
  std::deque<Completion> finished_;
};

}  // namespace

QueueChoice ChoiceOf(std::unique_ptr<RequestQueue> queue, const os::IoStatus& readiness) {
  if (readiness.Code != 0) return {nullptr, readiness, ""};
  return {std::move(queue), {}, ""};
}

QueueChoice MakeSyncQueue(os::FileHandle file) {
  return {std::make_unique<SyncQueue>(std::span(&file, 1), false), {}, ""};
}

QueueChoice MakePositionedQueue(std::span<const os::FileHandle> files) {
  return {std::make_unique<SyncQueue>(files, true), {}, ""};
}

}  // namespace durchsatz
