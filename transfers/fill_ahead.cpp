/*
 * Hands filled blocks from a worker thread to the writer through a queue. Both sides share one
 * mutex and one condition variable, and filling_ lets only one of them run fill_ at a time, with
 * the mutex released meanwhile. The writer has to report finished blocks through Open, or the
 * thread runs out of blocks it may fill.
 */
#include "transfers/fill_ahead.h"

#include <utility>

namespace durchsatz {

FillAhead::FillAhead(Fill fill, std::int64_t ownBlocks, std::int64_t first, std::int64_t end)
    : fill_(std::move(fill)),
      ownBlocks_(ownBlocks),
      end_(end),
      next_(first),
      lowestOpen_(first),
      thread_([this] { Work(); }) {}

FillAhead::~FillAhead() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::span<std::byte> FillAhead::Take(std::int64_t block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || !filling_ || failure_; });
  // A failure goes ahead of blocks already queued; emptying failure_ raises it once and lets
  // MayFillNext pass again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  if (!ready_.empty()) {
    const std::span<std::byte> data = ready_.front();
    ready_.pop_front();
    changed_.notify_all();
    return data;
  }
  // Not filled yet, and its memory free, as the writer knows: filled here.
  filling_ = true;
  // Moved on before the lock is released, so that the thread continues behind this block.
  next_ = block + 1;
  lock.unlock();
  std::span<std::byte> data;
  try {
    data = fill_(block, {});
  } catch (...) {
    lock.lock();
    filling_ = false;
    changed_.notify_all();
    throw;
  }
  lock.lock();
  filling_ = false;
  changed_.notify_all();
  return data;
}

void FillAhead::Open(std::int64_t lowestOpen) {
  {
    const std::lock_guard lock(mutex_);
    lowestOpen_ = lowestOpen;
  }
  changed_.notify_all();
}

bool FillAhead::MayFillNext() const {
  // With ownBlocks_ 4 and lowestOpen_ 10, block 13 may be filled (9 < 10), but 14 waits until
  // Open(11).
  return !filling_ && !failure_ && next_ < end_ && next_ - ownBlocks_ < lowestOpen_ &&
         static_cast<std::int64_t>(ready_.size()) < ownBlocks_;
}

void FillAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || MayFillNext(); });
    if (ending_) return;
    const std::int64_t block = next_++;
    filling_ = true;
    lock.unlock();
    std::span<std::byte> data;
    std::exception_ptr failure;
    try {
      data = fill_(block, {});
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    filling_ = false;
    if (failure) {
      failure_ = failure;
    } else {
      ready_.push_back(data);
    }
    changed_.notify_all();
  }
}

}  // namespace durchsatz
