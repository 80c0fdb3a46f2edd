#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/os/output_file.h"
#include "session/plan/test_plan.h"
#include "session/test_series.h"
#include "session/thresholds.h"

namespace durchsatz {

// Where the test file lay, as the metrics' labels name it; empty where the system cannot say.
struct MetricsPlace {
  std::string Path;
  std::string MountPoint;
  std::string Device;
  std::string Model;
};

// What the metrics of one call tell: its plan, what it measured and how it ended.
struct MetricsInput {
  const TestPlan& Plan;
  const SessionOutcome& Outcome;
  const std::vector<Verdict>& Verdicts;
  MetricsPlace Place;
  int ExitCode = 0;
  double EndSeconds = 0;  // since 1970-01-01 00:00 UTC
};

// The call in the text format that Prometheus and node_exporter's textfile collector read
// (version 0.0.4): every family once, with its # HELP and # TYPE, its name prefixed with
// "durchsatz_" and ending in its base unit; every sample of a family with the same labels,
// as the collector refuses a family whose samples differ in their label names.
std::string PrometheusText(const MetricsInput& input);

// A label's value as the format wants it: backslash, double quote and line feed escaped, and
// bytes that are no UTF-8 replaced by U+FFFD, so that a path of any bytes gives a valid file.
std::string LabelValue(std::string_view text);

// The place of the file at `path`, asked of the system now.
MetricsPlace MetricsPlaceOf(const std::string& path);

// The file of --prometheus. It is created before the run under a temporary name in its
// folder, so that a path that cannot take it costs no measurement, and after the run written,
// flushed to the medium and renamed over the path: the collector, which reads the folder at
// any moment, sees the previous file or the new one whole.
class PrometheusOutput {
 public:
  explicit PrometheusOutput(const TestPlan& plan);

  // Why the file cannot be created, one German sentence naming it; empty when it can (or
  // when none was asked for).
  const std::string& Error() const { return error_; }

  // Writes the metrics; the sentence why they could not be written, empty when they were.
  std::string Write(const MetricsInput& input);

 private:
  std::string path_;
  std::string error_;
  std::unique_ptr<OutputFile> file_;
};

}  // namespace durchsatz
