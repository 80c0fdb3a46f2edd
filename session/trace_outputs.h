#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/os.h"
#include "session/os/output_file.h"
#include "session/plan/test_plan.h"
#include "session/report.h"
#include "trace/rate_trace.h"

namespace durchsatz {

// How the run in the picture ended where it did not complete, which its title says.
struct PlotEnding {
  bool Stopped = false;
  std::string Failure;  // the failure in the words of the result lines, without the path
};

// The trace and the picture a call asked for. Both files are created before the run, so that
// a path that cannot take them costs no measurement, and written whole after it.
class TraceOutputs {
 public:
  explicit TraceOutputs(const TestPlan& options);

  // Why a file cannot be created, one German sentence naming it; empty when both can.
  const std::string& Error() const { return error_; }

  // Writes what the runs measured, failed and stopped ones included; the sentences of the
  // files that could not be written.
  std::vector<std::string> Write(const std::vector<PhaseTrace>& phases,
                                 const std::vector<RunRecord>& runs,
                                 const os::LocalDateTime& started, const PlotEnding& ending = {});

 private:
  const TestPlan& options_;
  std::string error_;  // before the files, which fill it in as they are created
  std::unique_ptr<OutputFile> trace_;
  std::unique_ptr<OutputFile> plot_;
};

// Why the output just created as `file` must not be written, one German sentence after
// `named` ("Die Datei „a.csv“ (--trace)"); empty when it may. The path is a special file,
// cannot be created, or leads to the test file at `testPath` or one of its further files.
std::string OutputRefusal(const OutputFile& file, const std::string& named,
                          const std::string& testPath);

// The console's lines for the phases whose rate fell for good, "Lauf 2: " before each when
// the call ran more than one test.
std::vector<std::string> SlowdownLines(const std::vector<PhaseTrace>& phases, bool manyRuns);

}  // namespace durchsatz
