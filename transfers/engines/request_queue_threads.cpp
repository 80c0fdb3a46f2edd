#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/failures.h"
#include "os/os_linux.h"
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

// What a worker found: the errno stays raw until the run's thread turns it into a code, so
// that the failure's reason is kept on the thread that reports it.
struct Outcome {
  int Slot;
  int Errno;
  std::size_t Bytes;
};

Outcome Perform(const Request& request) {
  ssize_t moved;
  do {
    moved = request.Direction == Transfer::Write
                ? pwrite(request.File, request.Data.data(), request.Data.size(), request.Offset)
                : pread(request.File, request.Data.data(), request.Data.size(), request.Offset);
  } while (moved < 0 && errno == EINTR);
  if (moved < 0) return {request.Slot, errno, 0};
  return {request.Slot, 0, static_cast<std::size_t>(moved)};
}

// One worker per request in flight, each making one positioned call at a time: what the
// kernel sees is the same number of transfers in flight as with io_uring.
class ThreadQueue : public RequestQueue {
 public:
  ThreadQueue(std::span<const os::FileHandle> files, int depth)
      : files_(files.begin(), files.end()) {
    workers_.reserve(static_cast<std::size_t>(depth));
    try {
      for (int i = 0; i < depth; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      Stop();
      throw EInOutError(io::kNotEnoughMemory);  // the system would not start another thread
    }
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
    const Outcome outcome = outcomes_.front();
    outcomes_.pop_front();
    --inFlight_;
    lock.unlock();
    if (outcome.Errno != 0) return {outcome.Slot, os::StatusOfFailedCall(outcome.Errno), 0};
    return {outcome.Slot, {}, outcome.Bytes};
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
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wanted_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
      if (stopping_) return;
      const Request request = requests_.front();
      requests_.pop_front();
      lock.unlock();
      const Outcome outcome = Perform(request);
      lock.lock();
      outcomes_.push_back(outcome);
      finished_.notify_one();
    }
  }

  std::vector<os::FileHandle> files_;
  std::mutex mutex_;
  std::condition_variable wanted_;    // a request is waiting, or the workers are to stop
  std::condition_variable finished_;  // an outcome is waiting
  std::deque<Request> requests_;
  std::deque<Outcome> outcomes_;
  int inFlight_ = 0;  // submitted and not yet returned by WaitOne
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<RequestQueue> MakeThreadQueue(std::span<const os::FileHandle> files, int depth) {
  return std::make_unique<ThreadQueue>(files, depth);
}

}  // namespace durchsatz
