#pragma once

#include "session/plan/test_plan.h"
#include "transfers/transfer_run.h"

namespace durchsatz {

// Whether the options ask for more than the window's run; "--queue 1" alone does not, nor
// does the size "frei".
bool WantsTransfers(const TestPlan& options);

// Whether the test may not fit into one file on the test file's file system: its limit is
// known to be smaller, or the system does not say (then only the transfer run finds it).
bool MayNeedSeveralFiles(const TestPlan& options);

// The options' part of one run's plan; the session adds its callbacks.
TransferPlan PlanOf(const TestPlan& options);

}  // namespace durchsatz
