/*
 * Passes buffers round between a reading thread and one checking thread. Acquire takes a free
 * buffer, Hand queues it with its block, and Work checks it and frees it again. One mutex guards
 * the queues, and a failed check waits in failure_ until Acquire or Drain raises it.
 */
#include "transfers/check_aside.h"

namespace durchsatz {

CheckAside::CheckAside(Check check, int buffers, std::size_t blockBytes)
    : check_(std::move(check)), blocks_(buffers, blockBytes), thread_([this] { Work(); }) {
  // The thread may already be running here, hence the lock.
  const std::lock_guard lock(mutex_);
  for (int buffer = buffers - 1; buffer >= 0; --buffer) free_.push_back(buffer);
  freed_.notify_all();
}

CheckAside::~CheckAside() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return waiting_.empty() && checking_ == 0; });
    ending_ = true;
  }
  handed_.notify_all();
  thread_.join();
}

bool CheckAside::ProcessorFree() { return std::thread::hardware_concurrency() > 1; }

int CheckAside::Acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty() || failure_; });
  // Raised before a buffer is taken, so that none is lost.
  RaiseFailure();
  const int buffer = free_.back();
  free_.pop_back();
  return buffer;
}

void CheckAside::Hand(std::int64_t block, int buffer) {
  {
    const std::lock_guard lock(mutex_);
    waiting_.emplace_back(block, buffer);
  }
  handed_.notify_one();
}

void CheckAside::Release(int buffer) {
  {
    const std::lock_guard lock(mutex_);
    free_.push_back(buffer);
  }
  freed_.notify_all();
}

void CheckAside::Drain() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return (waiting_.empty() && checking_ == 0) || failure_; });
  RaiseFailure();
}

void CheckAside::RaiseFailure() {
  // Clearing the failure as it is raised means it is reported once.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void CheckAside::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
    // Ends only with the queue empty, so blocks handed over earlier are still checked.
    if (waiting_.empty()) return;
    const auto [block, buffer] = waiting_.front();
    waiting_.pop_front();
    ++checking_;
    // Unlocked during the check, so reads can go on acquiring and handing over buffers.
    lock.unlock();
    std::exception_ptr failure;
    try {
      check_(block, blocks_[buffer]);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    --checking_;
    free_.push_back(buffer);
    if (failure && !failure_) failure_ = failure;
    freed_.notify_all();
  }
}

}  // namespace durchsatz
