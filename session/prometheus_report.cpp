/*
 * Turns one finished call into Prometheus text and puts it into the file the user named.
 * PrometheusText builds the shared place labels, lets the Add functions register families and
 * append samples to one Exposition, and then renders it. Samples start with those labels and may
 * add their own, and values are converted to bytes and seconds on the way in. PrometheusOutput
 * opens its file on construction, and Write later commits the rendered text to it.
 */
#include "session/prometheus_report.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>

#include "bench/shown_path.h"
#include "os/drive_identity.h"
#include "session/os/os.h"
#include "session/plan/access_options.h"
#include "session/trace_outputs.h"
#include "trace/slowdown.h"

namespace durchsatz {
namespace {

constexpr double kMib = 1048576.0;

using Labels = std::vector<std::pair<std::string, std::string>>;

// One family: its samples in the order they were added, each with the family's label names.
struct Family {
  std::string Name;
  std::string Type;
  std::string Help;
  std::vector<std::string> Samples;
};

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char digits[32];
  // to_chars without a precision gives the shortest digits that read back as the same double, with
  // a point in any locale. Those never need more than 24 characters, so 32 suffice and the error
  // code is not looked at.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::string LabelsText(const Labels& labels) {
  std::string text = "{";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += ",";
    text += labels[i].first + "=\"" + LabelValue(labels[i].second) + "\"";
  }
  return text + "}";
}

// Collects families and renders them in the order they were added. Add hands out a reference that
// callers keep while adding further families, and Sample appends to it.
class Exposition {
 public:
  Family& Add(std::string name, std::string type, std::string help) {
    families_.push_back({"durchsatz_" + std::move(name), std::move(type), std::move(help), {}});
    return families_.back();
  }
  static void Sample(Family& family, const Labels& labels, double value,
                     std::string_view suffix = "") {
    // The suffix belongs to the name, before the labels: "_count" gives
    // durchsatz_request_latency_seconds_count{...} 5000.
    family.Samples.push_back(family.Name + std::string(suffix) + LabelsText(labels) + " " +
                             NumberText(value));
  }
  std::string Text() const {
    std::string text;
    for (const Family& family : families_) {
      // Callers may register a family before they know whether anything fills it; one without
      // samples leaves no header behind.
      if (family.Samples.empty()) continue;
      text += "# HELP " + family.Name + " " + family.Help + "\n";
      text += "# TYPE " + family.Name + " " + family.Type + "\n";
      for (const std::string& sample : family.Samples) text += sample + "\n";
    }
    return text;
  }

 private:
  std::deque<Family> families_;  // whose elements stay where they are as more are added
};

const char* KindWord(int readPercent) {
  if (readPercent == 100) return "read";
  if (readPercent == 0) return "write";
  return "mix";
}

Labels With(Labels labels, std::initializer_list<std::pair<std::string, std::string>> more) {
  labels.insert(labels.end(), more.begin(), more.end());
  return labels;
}

// The run once over the file in the words of the other rows: blocks of 1 MiB in order.
std::string WholeFileTest(const TestPlan& plan) {
  return "SEQ1M Q" + std::to_string(plan.QueueDepth) + "T1";
}

// The families of the phases: rate, IOPS and latency, one sample set a phase or profile cell.
struct PhaseFamilies {
  explicit PhaseFamilies(Exposition& metrics)
      : Rate(metrics.Add("rate_bytes_per_second", "gauge",
                         "Rate einer Phase in Bytes je Sekunde; beim Lauf einmal über die Datei "
                         "der Median der Läufe, im Profil die Zelle der Tabelle.")),
        Iops(metrics.Add("io_operations_per_second", "gauge",
                         "Anfragen je Sekunde einer zeitbasierten Phase oder Profilzeile.")),
        Latency(metrics.Add("request_latency_seconds", "summary",
                            "Zeit einer Anfrage von der Übergabe bis zur Erledigung, über alle "
                            "Anfragen der Phase (im Profil aller Durchgänge).")) {}

  // Rate and IOPS come as arguments since a profile cell's figures are chosen apart from its
  // merged latencies; only the latency is read from `result`.
  void Timed(const Labels& labels, const TimedPhaseResult& result, double mibPerSecond,
             double iops) {
    Exposition::Sample(Rate, labels, mibPerSecond * kMib);
    Exposition::Sample(Iops, labels, iops);
    const LatencyHistogram& latency = result.Latency;
    for (const double quantile : {0.5, 0.9, 0.99, 0.999}) {
      // The label carries the fraction and the histogram takes percent: 0.99 asks for percentile
      // 99, and 250 µs become 0.00025.
      Exposition::Sample(Latency, With(labels, {{"quantile", NumberText(quantile)}}),
                         latency.PercentileMicros(quantile * 100) / 1e6);
    }
    const auto count = static_cast<double>(latency.Count());
    // The sum is recovered from the mean: 200 µs over 5000 requests make 1 second.
    Exposition::Sample(Latency, labels, latency.MeanMicros() * count / 1e6, "_sum");
    Exposition::Sample(Latency, labels, count, "_count");
  }

  // Members are initialised in this order whatever the constructor's list says, so it also sets
  // the families' order in the text.
  Family& Rate;
  Family& Iops;
  Family& Latency;
};

// A profile cell's passes as one phase: their requests' latencies together.
TimedPhaseResult Together(const std::vector<TimedPhaseResult>& passes) {
  // Only Latency is filled here, so rate and IOPS must not be taken from this result; AddPhases
  // passes the cell's.
  TimedPhaseResult all;
  for (const TimedPhaseResult& pass : passes) all.Latency.Merge(pass.Latency);
  return all;
}

// Takes one of three shapes of result: profile rows, timed phases or whole-file runs. The last
// fills only the rate, so the IOPS and latency families drop out of the text.
void AddPhases(const MetricsInput& input, const Labels& place, PhaseFamilies& phases) {
  const TestPlan& plan = input.Plan;
  const SessionOutcome& outcome = input.Outcome;
  if (plan.Profile) {
    for (const ProfileRow& row : outcome.Profile) {
      for (const bool read : {true, false}) {
        const std::vector<TimedPhaseResult>& passes = read ? row.Reads : row.Writes;
        const std::optional<ProfileCell> cell = CellOf(passes, plan.Best);
        // A cell without figures gets no samples rather than zeros, which would read as a measured
        // rate of 0.
        if (!cell) continue;
        const Labels labels = With(place, {{"test", row.Name}, {"phase", read ? "read" : "write"}});
        phases.Timed(labels, Together(passes), cell->MibPerSecond, cell->Iops);
      }
    }
  } else if (WantsTimedPhases(plan)) {
    for (const TimedPhaseRecord& record : outcome.Timed) {
      const Labels labels =
          With(place, {{"test", record.Name}, {"phase", KindWord(record.Shape.ReadPercent)}});
      phases.Timed(labels, record.Result, record.Result.MibPerSecond(), record.Result.Iops());
    }
  } else if (!outcome.Runs.empty()) {
    const std::string test = WholeFileTest(plan);
    for (const bool read : {false, true}) {
      const Spread spread =
          SpreadOf(Rates(outcome.Runs, read ? &RunRecord::Read : &RunRecord::Write));
      Exposition::Sample(phases.Rate,
                         With(place, {{"test", test}, {"phase", read ? "read" : "write"}}),
                         spread.Median * kMib);
    }
  }
}

void AddVerification(const MetricsInput& input, const Labels& place, Exposition& metrics) {
  SectorTally tally;
  // Tells a call without verification from one that found 0 bytes in a class: the former writes no
  // family, the latter a sample of 0.
  bool verified = false;
  for (const RunRecord& run : input.Outcome.Runs) {
    if (!run.Verified) continue;
    tally.Add(run.Verified->Tally);
    verified = true;
  }
  if (!verified) return;
  Family& bytes = metrics.Add("verify_bytes", "gauge",
                              "Bytes der Prüfung (--verify) je Zustand, über alle Läufe.");
  const std::pair<const char*, SectorState> classes[] = {{"intact", SectorState::Intact},
                                                         {"changed", SectorState::Changed},
                                                         {"overwritten", SectorState::Overwritten},
                                                         {"lost", SectorState::Lost}};
  for (const auto& [name, state] : classes) {
    Exposition::Sample(bytes, With(place, {{"class", name}}),
                       static_cast<double>(tally.Bytes(state)));
  }
}

void AddSlowdowns(const MetricsInput& input, const Labels& place, Exposition& metrics) {
  Family& found = metrics.Add("slowdown_detected", "gauge",
                              "1, wo die Rate einer aufgezeichneten Phase auf Dauer einbrach.");
  Family& position =
      metrics.Add("slowdown_position_bytes", "gauge", "Bytes der Phase bis zum Einbruch der Rate.");
  Family& before = metrics.Add("slowdown_before_bytes_per_second", "gauge",
                               "Rate vor dem Einbruch in Bytes je Sekunde.");
  Family& after = metrics.Add("slowdown_after_bytes_per_second", "gauge",
                              "Rate nach dem Einbruch in Bytes je Sekunde.");
  for (const PhaseTrace& phase : input.Outcome.Traces) {
    const Labels labels = With(place, {{"phase", phase.Traced == Phase::Write ? "write" : "read"},
                                       {"run", std::to_string(phase.Run)}});
    const std::optional<Slowdown> slowdown = FindSlowdown(phase.Seconds);
    // Every traced phase gets a 0 or 1 here, but the position and both rates only where a slowdown
    // was found, so a missing sample is not to be read as 0.
    Exposition::Sample(found, labels, slowdown ? 1 : 0);
    if (!slowdown) continue;
    Exposition::Sample(position, labels, static_cast<double>(slowdown->Position) * kMib);
    Exposition::Sample(before, labels, slowdown->RateBefore * kMib);
    Exposition::Sample(after, labels, slowdown->RateAfter * kMib);
  }
}

void AddVerdicts(const MetricsInput& input, const Labels& place, Exposition& metrics) {
  Family& met = metrics.Add("threshold_met", "gauge",
                            "1, wo die Zahl ihre Schwelle (--min-write, --min-read, --min-iops, "
                            "--max-latency) erreichte, sonst 0.");
  for (const Verdict& verdict : input.Verdicts) {
    // A verdict without a row belongs to the run over the whole file and takes the test name that
    // run's rate sample has, so that both can be matched.
    const std::string test = verdict.Row.empty() ? WholeFileTest(input.Plan) : verdict.Row;
    const Labels labels = With(place, {{"option", DemandOption(verdict)},
                                       {"test", test},
                                       {"phase", KindWord(verdict.ReadPercent)}});
    Exposition::Sample(met, labels, verdict.Met() ? 1 : 0);
  }
}

// These three samples are written whatever the call measured, so the text is never empty, even for
// a call that failed early.
void AddEnd(const MetricsInput& input, const Labels& place, Exposition& metrics) {
  Exposition::Sample(
      metrics.Add("success", "gauge", "1, wenn der Aufruf mit Exit-Status 0 endete, sonst 0."),
      place, input.ExitCode == 0 ? 1 : 0);
  Exposition::Sample(metrics.Add("exit_code", "gauge", "Der Exit-Status des Aufrufs."), place,
                     input.ExitCode);
  Exposition::Sample(metrics.Add("end_timestamp_seconds", "gauge",
                                 "Das Ende des Aufrufs in Sekunden seit 1970 (UTC)."),
                     place, input.EndSeconds);
}

// The bytes of one UTF-8 character at the start of `text`; 0 where none begins there.
std::size_t CharacterBytes(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must not be empty, as its first byte is read at once; LabelValue asks only while bytes
  // remain.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned long code = 0;
  // C0 and C1 could only begin overlong forms of ASCII, and leads above F4 lie beyond U+10FFFF, so
  // neither starts a character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: "ö" is C3 B6, so 0x03 shifted by six plus 0x36 gives
    // U+00F6.
    code = code << 6 | (byte(i) & 0x3F);
  }
  // A code written in more bytes than it needs is not valid UTF-8: E0 80 80 yields 0, below 0x800.
  // Two-byte forms are already covered by the lead starting at C2.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string LabelValue(std::string_view text) {
  std::string value;
  while (!text.empty()) {
    const std::size_t length = CharacterBytes(text);
    if (length == 0) {
      value += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is dropped, so a good character right after a broken one survives; a
      // three-byte character cut after two bytes gives two replacements.
      text.remove_prefix(1);
      continue;
    }
    // The first byte decides, since the lead of a longer character is at least C2 and equals none
    // of the three.
    const char c = text.front();
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '"') {
      value += "\\\"";
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return value;
}

std::string PrometheusText(const MetricsInput& input) {
  const Labels place = {{"path", input.Place.Path},
                        {"mount_point", input.Place.MountPoint},
                        {"device", input.Place.Device},
                        {"model", input.Place.Model}};
  Exposition metrics;
  // `phases` keeps references into `metrics`, so it must come second. The calls that follow set
  // the families' order in the text.
  PhaseFamilies phases(metrics);
  AddPhases(input, place, phases);
  AddVerification(input, place, metrics);
  AddSlowdowns(input, place, metrics);
  AddVerdicts(input, place, metrics);
  AddEnd(input, place, metrics);
  return metrics.Text();
}

MetricsPlace MetricsPlaceOf(const std::string& path) {
  // A fleet's dashboards compare paths across calls made from any folder.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return {error ? path : absolute.string(), session_os::MountPoint(path),
          session_os::DeviceName(path), os::IdentifyDrive(path).Model};
}

PrometheusOutput::PrometheusOutput(const TestPlan& plan) : path_(plan.PrometheusPath) {
  if (path_.empty()) return;
  const std::string named = "Die Datei „" + ShownPath(path_) + "“ (--prometheus)";
  // Two outputs at one path would leave only the second.
  if (path_ == plan.TracePath || path_ == plan.PlotPath) {
    error_ = named + " ist auch die Ausgabe von --trace oder --plot.";
    return;
  }
  file_ = std::make_unique<OutputFile>(path_);
  error_ = OutputRefusal(*file_, named, plan.Path);
  // After a refusal no file is held, so Write returns an empty string just as after a success; the
  // caller must ask Error() first.
  if (!error_.empty()) file_.reset();
}

std::string PrometheusOutput::Write(const MetricsInput& input) {
  if (!file_ || file_->Commit(PrometheusText(input))) return "";
  return "Die Datei „" + ShownPath(path_) +
         "“ (--prometheus) ließ sich nicht schreiben: " + file_->Error() + ".";
}

}  // namespace durchsatz
