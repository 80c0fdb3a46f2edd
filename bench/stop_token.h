#pragma once

#include <atomic>

namespace durchsatz {

// A request to end a run before its end: the user's Stopp, Ctrl-C, a closed terminal. It is
// made from anywhere, also from a signal handler, as making it takes no lock and calls
// nothing. A run reads it at each completed request and ends there, its files left for the
// caller to remove; the caller tells a stopped run by asking the token.
class StopToken {
 public:
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  // For the next run, once no run reads the token any more.
  void Reset() noexcept { requested_.store(false, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
  std::atomic<bool> requested_{false};
};

// Whether `token` asks to stop; a run that was given none is never stopped.
inline bool StopRequested(const StopToken* token) { return token != nullptr && token->Requested(); }

}  // namespace durchsatz
