#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "session/plan/test_plan.h"
#include "trace/rate_trace.h"
#include "transfers/file_pieces.h"

namespace durchsatz {

// What became of the test files that a stopped or failed run left.
struct Leftovers {
  // Removed by the end; several where one file could not hold the test.
  int Removed = 0;
  std::optional<std::string> RemoveFailed = {};  // why a removal failed
  bool FolderDetached = false;  // the file that failed to go lies on an unmounted medium
  int LeftAlone = 0;  // test files whose names another file had taken, which stay untouched
};

// How a run ended, whichever front end started it.
struct RunEnd {
  std::optional<FailureReport> Failure;  // the failure that ended it
  Leftovers Left;
  int Files = 0;                   // the most files one run used
  std::string Engine;              // what moved the blocks; empty before any did
  std::vector<PhaseTrace> Traces;  // each block's time, of the queued runs
};

// Removes the test files in `made`. Files already gone, as they are after a failure behind the
// run's own delete, are no failure.
Leftovers RemoveLeftovers(MadeFiles& made);

// Runs `test`, which leaves its files in `made` where it does not complete: a failure it throws
// becomes the end's, and whatever a failure or a stop left is removed.
template <typename Test>
void RunToEnd(RunEnd& end, MadeFiles& made, Test&& test) {
  try {
    test();
  } catch (const Exception& failure) {
    end.Failure = DescribeFailure(failure);
  }
  end.Left = RemoveLeftovers(made);
}

// The failure with the system's reason where it says more. `bypassRefused` is what a file
// system that cannot bypass the cache is told, in the words of the front end's switch for it.
std::string FailureText(const TestPlan& plan, const FailureReport& failure,
                        std::string_view bypassRefused);

// The same in one line after the test file's path.
std::string FailureLine(const TestPlan& plan, const FailureReport& failure,
                        std::string_view bypassRefused);

// What became of the test files, a sentence each, in the order they are said. `aboutFile`
// comes before each: the path for a console, nothing where the window shows the path anyway.
std::vector<std::string> LeftoverLines(const RunEnd& end, const std::string& aboutFile);

}  // namespace durchsatz
