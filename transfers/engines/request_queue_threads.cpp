#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "os/io_codes.h"
#include "os/positioned_io.h"
#include "transfers/engines/request_queue_linux.h"

namespace durchsatz {
namespace {

struct Request {
  int Slot;
  Transfer Direction;
  os::FileHandle File;
  std::int64_t Offset;
  std::span<std::byte> Data;
};

Completion Perform(const Request& request) {
  Completion done{request.Slot, {}, 0};
  const std::span<std::byte> data = request.Data;
  done.Status =
      request.Direction == Transfer::Write
          ? os::WriteToFileAt(request.File, data.data(), data.size(), request.Offset, done.Bytes)
          : os::ReadFromFileAt(request.File, data.data(), data.size(), request.Offset, done.Bytes);
  return done;
}

// One worker per request in flight, each making one positioned call at a time: what the
// kernel sees is the same number of transfers in flight as with io_uring.
class ThreadQueue : public RequestQueue {
 public:
  explicit ThreadQueue(std::span<const os::FileHandle> files)
      : files_(files.begin(), files.end()) {}
  // The workers that did start are stopped again where the system will not start them all.
  os::IoStatus Start(int depth) {
    workers_.reserve(static_cast<std::size_t>(depth));
    try {
      for (int i = 0; i < depth; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      Stop();
      return {io::kNotEnoughMemory, 0};
    }
    return {};
  }
  ~ThreadQueue() override {
    CancelAll();
    Stop();
  }
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    const os::FileHandle file = files_[static_cast<std::size_t>(place.File)];
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back({slot, transfer, file, place.Offset, data});
      ++inFlight_;
    }
    wanted_.notify_one();
    return {};
  }

  Completion WaitOne() override {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return !outcomes_.empty(); });
    const Completion done = outcomes_.front();
    outcomes_.pop_front();
    --inFlight_;
    return done;
  }

  // Requests not yet taken by a worker are dropped; those under way are awaited.
  void CancelAll() override {
    std::unique_lock lock(mutex_);
    inFlight_ -= static_cast<int>(requests_.size());
    requests_.clear();
    finished_.wait(lock, [this] { return static_cast<int>(outcomes_.size()) == inFlight_; });
    outcomes_.clear();
    inFlight_ = 0;
  }

  const char* Engine() const override { return "threads"; }

 private:
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wanted_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();  // a failed start stops them before the destructor does
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wanted_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
      if (stopping_) return;
      const Request request = requests_.front();
      requests_.pop_front();
      lock.unlock();
      const Completion done = Perform(request);
      lock.lock();
      outcomes_.push_back(done);
      finished_.notify_one();
    }
  }

  std::vector<os::FileHandle> files_;
  std::mutex mutex_;
  std::condition_variable wanted_;    // a request is waiting, or the workers are to stop
  std::condition_variable finished_;  // an outcome is waiting
  std::deque<Request> requests_;
  std::deque<Completion> outcomes_;
  int inFlight_ = 0;  // submitted and not yet returned by WaitOne
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

QueueChoice MakeThreadQueue(std::span<const os::FileHandle> files, int depth) {
  auto queue = std::make_unique<ThreadQueue>(files);
  const os::IoStatus readiness = queue->Start(depth);
  return ChoiceOf(std::move(queue), readiness);
}

}  // namespace durchsatz
