#include <liburing.h>
#include <string.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "os/os_linux.h"
#include "transfers/engines/request_queue_linux.h"

namespace durchsatz {
namespace {

// Requests go to the kernel's submission ring; the ring is handed to the kernel only when
// the run waits, so that a refilled batch costs one system call.
class UringQueue : public RequestQueue {
 public:
  explicit UringQueue(std::span<const os::FileHandle> files) : files_(files.begin(), files.end()) {}
  // What was handed to the kernel is awaited, so that the files may be closed right after.
  ~UringQueue() override {
    if (!ready_) return;
    Discard();
    Drain();
    io_uring_queue_exit(&ring_);
  }
  // Why the kernel refused the ring, if it did.
  os::IoStatus Init(int depth) {
    // One entry more for the cancel.
    const int result = io_uring_queue_init(static_cast<unsigned>(depth) + 1, &ring_, 0);
    ready_ = result == 0;
    return ready_ ? os::IoStatus{} : os::StatusOfFailedCall(-result);
  }
  UringQueue(const UringQueue&) = delete;
  UringQueue& operator=(const UringQueue&) = delete;

  os::IoStatus Submit(int slot, Transfer transfer, Place place,
                      std::span<std::byte> data) override {
    io_uring_sqe* request = io_uring_get_sqe(&ring_);
    if (request == nullptr)
      return os::StatusOfFailedCall(EBUSY);  // more than the ring was made for
    const auto bytes = static_cast<unsigned>(data.size());
    const auto at = static_cast<__u64>(place.Offset);
    const os::FileHandle file = files_[static_cast<std::size_t>(place.File)];
    if (transfer == Transfer::Write) {
      io_uring_prep_write(request, file, data.data(), bytes, at);
    } else {
      io_uring_prep_read(request, file, data.data(), bytes, at);
    }
    io_uring_sqe_set_data64(request, static_cast<__u64>(slot));
    unsubmitted_.push_back(request);
    ++inFlight_;
    return {};
  }

  Completion WaitOne() override {
    io_uring_cqe* finished = nullptr;
    int error = 0;
    while ((error = Wait(finished)) == 0 && Uncounted(finished))
      io_uring_cqe_seen(&ring_, finished);
    if (error != 0) return {0, os::StatusOfFailedCall(error), 0};
    Completion completion{static_cast<int>(io_uring_cqe_get_data64(finished)), {}, 0};
    if (finished->res < 0) {
      completion.Status = os::StatusOfFailedCall(-finished->res);
    } else {
      completion.Bytes = static_cast<std::size_t>(finished->res);
    }
    io_uring_cqe_seen(&ring_, finished);
    --inFlight_;
    return completion;
  }

  // The kernel calls back what it has not started yet; a transfer of a regular file that the
  // device has cannot be called back and is awaited.
  void CancelAll() override {
    Discard();
    io_uring_sqe* cancel = inFlight_ > 0 ? io_uring_get_sqe(&ring_) : nullptr;
    if (cancel != nullptr) {
      io_uring_prep_cancel64(cancel, 0, IORING_ASYNC_CANCEL_ANY);
      io_uring_sqe_set_data64(cancel, kUncounted);
    }
    Drain();
  }

  const char* Engine() const override { return "io_uring"; }

 private:
  // Hands over what was submitted and waits for one completion; a signal only interrupts
  // the wait (the run looks at interrupts between blocks).
  int Wait(io_uring_cqe*& finished) {
    unsubmitted_.clear();
    for (;;) {
      const int result = io_uring_submit_and_wait(&ring_, 1);
      if (io_uring_peek_cqe(&ring_, &finished) == 0) return 0;
      if (result < 0 && result != -EINTR && result != -EAGAIN && result != -EBUSY) return -result;
    }
  }

  // Requests not yet handed to the kernel become no-ops: a stop seen after a batch was
  // prepared would otherwise still wait for the whole batch.
  void Discard() {
    for (io_uring_sqe* request : unsubmitted_) {
      io_uring_prep_nop(request);
      io_uring_sqe_set_data64(request, kUncounted);
      --inFlight_;
    }
    unsubmitted_.clear();
  }

  void Drain() {
    io_uring_submit(&ring_);
    while (inFlight_ > 0) {
      io_uring_cqe* finished = nullptr;
      if (Wait(finished) != 0) break;
      if (!Uncounted(finished)) --inFlight_;
      io_uring_cqe_seen(&ring_, finished);
    }
  }

  // The no-ops and the cancel: their completions are no request's.
  static constexpr __u64 kUncounted = ~__u64{0};
  static bool Uncounted(const io_uring_cqe* finished) {
    return io_uring_cqe_get_data64(finished) == kUncounted;
  }

  std::vector<os::FileHandle> files_;
  io_uring ring_{};
  bool ready_ = false;
  int inFlight_ = 0;
  std::vector<io_uring_sqe*> unsubmitted_;  // prepared since the last hand-over
};

}  // namespace

QueueChoice MakeUringQueue(std::span<const os::FileHandle> files, int depth) {
  auto queue = std::make_unique<UringQueue>(files);
  const os::IoStatus readiness = queue->Init(depth);
  return ChoiceOf(std::move(queue), readiness);
}

std::string UringRefusalText(const os::IoStatus& refusal) {
  const int error = refusal.SystemError;
  const std::string name = strerrorname_np(error) != nullptr ? strerrorname_np(error) : "?";
  if (error == EPERM) return "io_uring ist hier gesperrt (io_uring_setup: " + name + ")";
  if (error == ENOSYS) return "io_uring fehlt diesem Kern (io_uring_setup: " + name + ")";
  return "io_uring ließ sich nicht einrichten (io_uring_setup: " + name + ")";
}

}  // namespace durchsatz
