#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace durchsatz {

// Fills the blocks of a write ahead of their submission, on a thread of its own, in the
// order of the blocks: where another processor is free, the write finds its next block
// ready. A fill that returns memory of its own (OwnBlocks) hands it out again OwnBlocks blocks
// later, so a block is filled only once every block before it that far back is written; the
// writer that asks for a block not filled yet fills it itself, as it would without this.
class FillAhead {
 public:
  using Fill = std::function<std::span<std::byte>(std::int64_t block, std::span<std::byte>)>;

  // The blocks [first, end); the thread starts at once.
  FillAhead(Fill fill, std::int64_t ownBlocks, std::int64_t first, std::int64_t end);
  ~FillAhead();
  FillAhead(const FillAhead&) = delete;
  FillAhead& operator=(const FillAhead&) = delete;

  // Block `block`, the one after the last taken, filled; its memory must be free (no block
  // OwnBlocks earlier in flight). A fill that failed raises its failure here.
  std::span<std::byte> Take(std::int64_t block);
  // Every block below `lowestOpen` is written: their memory may be filled again.
  void Open(std::int64_t lowestOpen);

 private:
  void Work();
  bool MayFillNext() const;  // with the lock held

  Fill fill_;
  const std::int64_t ownBlocks_;
  const std::int64_t end_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::int64_t next_;                       // the next block to fill
  std::int64_t lowestOpen_;                 // no block below it is in flight
  std::deque<std::span<std::byte>> ready_;  // filled, from the next to take on
  bool filling_ = false;                    // one fill at a time, by either thread
  bool ending_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once everything above is there
};

}  // namespace durchsatz
