#include <deque>

#include "transfers/engines/request_queue.h"

namespace durchsatz {
namespace {

// Does each request's transfer as it is submitted and hands the completions back in order;
// with depth 1 that is exactly one block after the other, as the window's run moves them.
class SyncQueue : public RequestQueue {
 public:
  explicit SyncQueue(os::FileHandle file) : file_(file) {}

  os::IoStatus Submit(int slot, Transfer transfer, Place, std::span<std::byte> data) override {
    Completion done{slot, {}, 0};
    done.Status = transfer == Transfer::Write
                      ? os::WriteToFile(file_, data.data(), data.size(), done.Bytes)
                      : os::ReadFromFile(file_, data.data(), data.size(), done.Bytes);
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
  os::FileHandle file_;
  std::deque<Completion> finished_;
};

}  // namespace

std::unique_ptr<RequestQueue> MakeSyncQueue(os::FileHandle file, int) {
  return std::make_unique<SyncQueue>(file);
}

}  // namespace durchsatz
