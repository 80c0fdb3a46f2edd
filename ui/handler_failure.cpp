#include "ui/handler_failure.h"

namespace {

// Lives only from a handler's failure until the dispatch that ran the handler returns.
std::exception_ptr& ParkedFailure() {
  static std::exception_ptr failure;
  return failure;
}

}  // namespace

void ParkHandlerFailure(std::exception_ptr failure) { ParkedFailure() = std::move(failure); }

std::exception_ptr TakeHandlerFailure() { return std::exchange(ParkedFailure(), nullptr); }
