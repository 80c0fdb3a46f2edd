/*
 * Holds a plan's thresholds against what was measured and words the result as German lines and as
 * JSON. JudgeDemands takes one of three paths, for the runs once over the file, the profile's rows
 * or the time-based phases, and gathers verdicts in one vector whose order the output keeps. The
 * paths work from the plan rather than from the results, so a phase that was not reached still
 * gets a verdict, with an empty Figure. Such a verdict counts as not met, which AllMet,
 * ShortfallLine and VerdictsJson all rely on.
 */
#include "session/thresholds.h"

#include <algorithm>
#include <cmath>

#include "bench/german_number.h"
#include "session/plan/threshold_options.h"

namespace durchsatz {
namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into `demands` and holds only while that vector lives unchanged. Where a row
// is named twice, the first entry wins.
const RowThreshold* DemandOn(const std::vector<RowThreshold>& demands, const std::string& row) {
  const auto found = std::find_if(demands.begin(), demands.end(),
                                  [&](const RowThreshold& demand) { return demand.Row == row; });
  return found == demands.end() ? nullptr : &*found;
}

// What a phase of `row` measured; none where it did not run.
struct Figures {
  double MibPerSecond = 0;
  double Iops = 0;
  double P99Micros = 0;
};

// The thresholds of one phase of `row`: its own where it has any, else the rate for its kind.
void Judge(const Thresholds& demands, const std::string& row, int readPercent,
           const std::optional<Figures>& figures, std::vector<Verdict>& verdicts) {
  // The member pointer picks which figure the threshold is held against. Without figures the
  // verdict is still recorded, only with no Figure.
  const auto add = [&](DemandKind kind, double required, double Figures::*figure) {
    verdicts.push_back({kind, row, readPercent, required,
                        figures ? std::optional<double>((*figures).*figure) : std::nullopt});
  };
  const RowThreshold* iops = DemandOn(demands.MinIops, row);
  const RowThreshold* latency = DemandOn(demands.MaxLatencyMicros, row);
  if (iops != nullptr) add(DemandKind::MinIops, iops->Value, &Figures::Iops);
  if (latency != nullptr) add(DemandKind::MaxLatency, latency->Value, &Figures::P99Micros);
  // A threshold of its own takes the row out of the general rates. With both an IOPS and a latency
  // threshold the row gets two verdicts and no rate verdict.
  if (iops != nullptr || latency != nullptr) return;
  // A mixed phase, say 70 % reading, gets an empty optional here, so neither the read nor the
  // write rate is asked of it.
  const std::optional<double>& rate = readPercent == 100 ? demands.MinReadMib
                                      : readPercent == 0 ? demands.MinWriteMib
                                                         : std::optional<double>();
  if (rate) add(DemandKind::MinRate, *rate, &Figures::MibPerSecond);
}

// The cell already holds the median or best of its passes, so its figures are only carried over.
// An empty cell stays empty and leads to a verdict without a figure.
std::optional<Figures> FiguresOf(const std::optional<ProfileCell>& cell) {
  if (!cell) return std::nullopt;
  return Figures{cell->MibPerSecond, cell->Iops, cell->P99Micros};
}

// The phases are measured in the order they run, so the n-th phase's record is the n-th.
std::optional<Figures> FiguresOf(const std::vector<TimedPhaseRecord>& timed, std::size_t phase) {
  // A run that ended early leaves fewer records than the plan has phases; the phases beyond them
  // have no figures.
  if (phase >= timed.size()) return std::nullopt;
  const TimedPhaseResult& result = timed[phase].Result;
  return Figures{result.MibPerSecond(), result.Iops(), result.Latency.PercentileMicros(99)};
}

// Only the two rates apply here; IOPS and latency thresholds are not looked at. The empty row name
// is what later leaves the row out of the text and makes it null in the JSON.
void JudgeWholeFileRuns(const Thresholds& demands, const std::vector<RunRecord>& runs,
                        std::vector<Verdict>& verdicts) {
  const auto median = [&](PhaseFigures RunRecord::*phase) -> std::optional<double> {
    // The verdict is still made when no run completed, but without a median, so that the threshold
    // fails instead of vanishing.
    if (runs.empty()) return std::nullopt;
    return SpreadOf(Rates(runs, phase)).Median;
  };
  if (demands.MinWriteMib) {
    verdicts.push_back(
        {DemandKind::MinRate, "", 0, *demands.MinWriteMib, median(&RunRecord::Write)});
  }
  if (demands.MinReadMib) {
    verdicts.push_back(
        {DemandKind::MinRate, "", 100, *demands.MinReadMib, median(&RunRecord::Read)});
  }
}

// 500 as "500", 8000 as "8.000", 412,5 as it was given.
std::string RequiredText(double value) {
  // Whole numbers go out without decimals. The upper bound keeps this path to sizes at which a
  // double still holds whole numbers exactly.
  if (value == std::round(value) && value < 1e15) return GroupedNumber(value);
  // Looks for the fewest decimals that show the value as given. For 0,25 one decimal fails (2,5 is
  // 0,5 away from 3), two succeed (25 is whole). The tolerance absorbs the rounding error of
  // binary fractions.
  for (int decimals = 1; decimals < 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    if (std::abs(std::round(value * scale) - value * scale) < 1e-6) {
      return DecimalNumber(value, decimals);
    }
  }
  return DecimalNumber(value, 6);
}

// Latencies below 10 µs keep one decimal, the same rule as MicrosText, so 8,34 reads "p99 8,3 µs"
// and 302,4 reads "p99 302 µs". MaxLatency leaves the switch by break so that the function returns
// on every path.
std::string FigureText(DemandKind kind, double figure) {
  switch (kind) {
    case DemandKind::MinRate:
      return DecimalNumber(figure, 1) + " MByte/s";
    case DemandKind::MinIops:
      return GroupedNumber(std::round(figure)) + " IOPS";
    case DemandKind::MaxLatency:
      break;
  }
  return "p99 " + (figure < 10 ? DecimalNumber(figure, 1) : GroupedNumber(std::round(figure))) +
         " µs";
}

// The leading space is part of the unit, because ShortfallLine joins it straight to the number.
const char* UnitWord(DemandKind kind) {
  switch (kind) {
    case DemandKind::MinRate:
      return " MByte/s";
    case DemandKind::MinIops:
      return " IOPS";
    case DemandKind::MaxLatency:
      break;
  }
  return " µs";
}

// The words are the same as those KindWord in timed_report.cpp writes for the phases. A change to
// one must be made to the other, or verdicts and phases no longer match in the JSON.
const char* KindWord(int readPercent) {
  if (readPercent == 100) return "read";
  if (readPercent == 0) return "write";
  return "mix";
}

// The names are the keys under which CellJson reports the same figures, so a reader of the JSON
// can look the figure up by them.
const char* FigureName(DemandKind kind) {
  switch (kind) {
    case DemandKind::MinRate:
      return "mib_per_s";
    case DemandKind::MinIops:
      return "iops";
    case DemandKind::MaxLatency:
      break;
  }
  return "p99_us";
}

}  // namespace

// The bound itself passes: 500 measured against 500 required is met, for rates and IOPS as for
// latencies. A missing figure never passes.
bool Verdict::Met() const {
  if (!Figure) return false;
  return Kind == DemandKind::MaxLatency ? *Figure <= Required : *Figure >= Required;
}

std::vector<Verdict> JudgeDemands(const TestPlan& plan, const MeasuredResults& measured) {
  std::vector<Verdict> verdicts;
  const Thresholds& demands = plan.Demands;
  const std::vector<std::string> rows = MeasuredRows(plan);
  if (rows.empty()) {
    JudgeWholeFileRuns(demands, measured.Runs, verdicts);
  } else if (plan.Profile) {
    // Goes through the planned rows and looks for their results by name, so a row the run did not
    // reach is judged too. A row that is there but has no passes in one direction comes out the
    // same, since CellOf then returns nothing.
    for (const std::string& row : rows) {
      const auto found =
          std::find_if(measured.Profile.begin(), measured.Profile.end(),
                       [&](const ProfileRow& measuredRow) { return measuredRow.Name == row; });
      const bool there = found != measured.Profile.end();
      Judge(demands, row, 100, there ? FiguresOf(CellOf(found->Reads, plan.Best)) : std::nullopt,
            verdicts);
      Judge(demands, row, 0, there ? FiguresOf(CellOf(found->Writes, plan.Best)) : std::nullopt,
            verdicts);
    }
  } else {
    // The index into `kinds` is also the index into measured.Timed, so this order must match the
    // order in which the phases are recorded. With a mix of 70 the list is 0, 100, 70 and the
    // third record is judged as the mixed phase.
    std::vector<int> kinds = {0, 100};  // the phases in the order they run
    if (plan.MixReadPercent >= 0) kinds.push_back(plan.MixReadPercent);
    for (std::size_t phase = 0; phase < kinds.size(); ++phase) {
      Judge(demands, rows.front(), kinds[phase], FiguresOf(measured.Timed, phase), verdicts);
    }
  }
  return verdicts;
}

// Without thresholds there are no verdicts, and the result is true.
bool AllMet(const std::vector<Verdict>& verdicts) {
  return std::all_of(verdicts.begin(), verdicts.end(),
                     [](const Verdict& verdict) { return verdict.Met(); });
}

// Words the figure and its bound without asking Met(), so choosing the verdicts that fell short is
// up to the caller.
std::string ShortfallLine(const Verdict& verdict) {
  const std::string phase =
      (verdict.Row.empty() ? "" : verdict.Row + " ") + TransferWord(verdict.ReadPercent) + ": ";
  const std::string bound =
      verdict.Kind == DemandKind::MaxLatency ? "verlangt höchstens " : "verlangt mindestens ";
  // With no figure before it to carry the unit, the bound must name its own; in the line below,
  // the figure's unit serves for both.
  if (!verdict.Figure) {
    return phase + "nicht gemessen, " + bound + RequiredText(verdict.Required) +
           UnitWord(verdict.Kind) + ".";
  }
  return phase + FigureText(verdict.Kind, *verdict.Figure) + ", " + bound +
         RequiredText(verdict.Required) + ".";
}

// Rate verdicts are made only for 0 and 100 % reading, so whatever is not 100 here is writing.
std::string DemandOption(const Verdict& verdict) {
  switch (verdict.Kind) {
    case DemandKind::MinRate:
      return verdict.ReadPercent == 100 ? "--min-read" : "--min-write";
    case DemandKind::MinIops:
      return "--min-iops";
    case DemandKind::MaxLatency:
      break;
  }
  return "--max-latency";
}

// Figures and bounds go out as unrounded numbers, unlike in the text. An empty row name and a
// missing figure become null, so the keys are the same for each verdict.
Json VerdictsJson(const std::vector<Verdict>& verdicts) {
  Json list = Json::array();
  for (const Verdict& verdict : verdicts) {
    list.push_back({{"option", DemandOption(verdict)},
                    {"row", verdict.Row.empty() ? Json() : Json(verdict.Row)},
                    {"kind", KindWord(verdict.ReadPercent)},
                    {"figure_name", FigureName(verdict.Kind)},
                    {"required", verdict.Required},
                    {"figure", verdict.Figure ? Json(*verdict.Figure) : Json()},
                    {"met", verdict.Met()}});
  }
  return list;
}

}  // namespace durchsatz
