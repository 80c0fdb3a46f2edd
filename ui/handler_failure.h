#pragma once

#include <exception>
#include <utility>

// Qt's own libraries are built without exception support: a failure that unwinds through
// their frames skips their clean-up (a leaked event point, a stale guard per failed run).
// So the window's handlers are connected through Handler(), which parks a failure at the
// edge of our code; the application object raises it again once the event's dispatch has
// returned to it, and shows it there.
void ParkHandlerFailure(std::exception_ptr failure);
std::exception_ptr TakeHandlerFailure();

template <class Function>
auto Handler(Function function) {
  return [function = std::move(function)] {
    try {
      function();
    } catch (...) {
      ParkHandlerFailure(std::current_exception());
    }
  };
}
