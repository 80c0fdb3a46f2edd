/*
 * Hands values from one thread to another through two slots under one lock. A post fills its slot
 * and a take empties it, so a second take finds nothing.
 */
#include "win32/toolbox/run_mailbox.h"

#include <utility>

void RunMailbox::PostProgress(durchsatz::toolbox::RunProgress progress) {
  bool waiting = false;
  {
    const std::lock_guard lock(guard_);
    // Read under the lock that a take holds as well, so once the slot has been emptied the next
    // post sends a new message.
    waiting = progress_.has_value();
    progress_ = std::move(progress);
  }
  // A message already on its way will take this newer progress too.
  if (!waiting) PostMessageW(window_, kProgressMessage, 0, 0);
}

void RunMailbox::PostOutcome(durchsatz::toolbox::RunOutcome outcome) {
  {
    const std::lock_guard lock(guard_);
    outcome_ = std::move(outcome);
  }
  PostMessageW(window_, kFinishedMessage, 0, 0);
}

std::optional<durchsatz::toolbox::RunProgress> RunMailbox::TakeProgress() {
  const std::lock_guard lock(guard_);
  return std::exchange(progress_, std::nullopt);
}

std::optional<durchsatz::toolbox::RunOutcome> RunMailbox::TakeOutcome() {
  const std::lock_guard lock(guard_);
  return std::exchange(outcome_, std::nullopt);
}
