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
#include <utility>
#include <vector>

#include "transfers/aligned_blocks.h"

namespace durchsatz {

// Checks the blocks read on a thread of its own, so that the next blocks are read into other
// buffers meanwhile: the check costs the read no time where a processor is free. Each buffer
// is the read's or the check's, never both's: it goes back to the read only once its check
// is done.
class CheckAside {
 public:
  using Check = std::function<void(std::int64_t block, std::span<const std::byte> data)>;

  // `buffers` of one block each; the thread starts at once.
  CheckAside(Check check, int buffers, std::size_t blockBytes);
  // Waits for the checks handed over.
  ~CheckAside();
  CheckAside(const CheckAside&) = delete;
  CheckAside& operator=(const CheckAside&) = delete;

  // Whether another processor is there to check on: else the checks are better made where
  // the blocks arrive.
  static bool ProcessorFree();

  // A buffer that neither a read nor a check holds; waits for a check to end where all are
  // held. A check that failed raises its failure here.
  int Acquire();
  std::span<std::byte> Buffer(int buffer) const { return blocks_[buffer]; }
  // The read of `block` into `buffer` is complete: check it, then free the buffer.
  void Hand(std::int64_t block, int buffer);
  // `buffer` goes back unchecked, as after a failed read.
  void Release(int buffer);
  // Returns once every block handed over is checked; a check that failed raises its failure.
  void Drain();

 private:
  void Work();
  void RaiseFailure();  // with the lock held

  Check check_;
  AlignedBlocks blocks_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable handed_, freed_;
  std::deque<std::pair<std::int64_t, int>> waiting_;  // block and buffer
  std::vector<int> free_;
  int checking_ = 0;  // blocks taken by the thread and not yet done
  bool ending_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once everything above is there
};

}  // namespace durchsatz
