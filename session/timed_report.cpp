/*
 * Turns measured time-based phases and the passes of a profile into German console lines and JSON.
 * A single phase goes out directly, through TimedPhaseLine or PhaseJson. A profile row first goes
 * through CellOf, which reduces its passes to one cell by median or best; the text table, the JSON
 * table and the threshold check all use it and so agree on the figures. The padding helpers count
 * columns, which keeps the table aligned although its text holds characters of several bytes.
 */
#include "session/timed_report.h"

#include <algorithm>
#include <cmath>

#include "bench/german_number.h"
#include "session/plan/option_table.h"
#include "session/plan/profile_presets.h"
#include "session/plan/text_wrap.h"

namespace durchsatz {
namespace {

using Json = nlohmann::ordered_json;

// Bytes in one MByte as this program counts it, the 1.048.576 that the line on units names.
constexpr double kMib = 1048576.0;

std::string MibText(double mibPerSecond) { return DecimalNumber(mibPerSecond, 1); }

// A cell takes 12 + 11 + 9 = 32 columns, with or without figures. The head lines in
// ProfileTableLines repeat these widths and must change along with them.
std::string Cells(const std::optional<ProfileCell>& cell) {
  if (!cell) return PaddedLeft("–", 12) + PaddedLeft("–", 11) + PaddedLeft("–", 9);
  return PaddedLeft(MibText(cell->MibPerSecond), 12) +
         PaddedLeft(GroupedNumber(std::round(cell->Iops)), 11) +
         PaddedLeft(MicrosText(cell->P99Micros), 9);
}

// The middle value, or the mean of the two middle ones.
double Median(std::vector<double> values) {
  // Sorts its own copy, so the caller's order stays. At least one value is needed: an even count
  // reads the element before the middle, which an empty vector lacks. 3, 1, 2 gives 2; 4, 1, 3, 2
  // gives 2,5.
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The words are part of the JSON's format; thresholds.cpp writes the same ones for its verdicts.
const char* KindWord(int readPercent) {
  if (readPercent == 100) return "read";
  if (readPercent == 0) return "write";
  return "mix";
}

#ifdef _WIN32
constexpr const char* kCacheBypassed = "am Cache des Systems vorbei";
constexpr const char* kThroughCache = "über den Cache des Systems (--cache)";
#else
constexpr const char* kCacheBypassed = "am Seitencache vorbei (O_DIRECT)";
constexpr const char* kThroughCache = "über den Seitencache (--cache)";
#endif

// A line is taken only when its newline is found, so text behind the last newline is dropped.
// "a\nb\n" gives "a" and "b", while "a\nb" gives "a" alone.
std::vector<std::string> LinesOf(const std::string& wrapped) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = wrapped.find('\n'); end != std::string::npos;
       start = end + 1, end = wrapped.find('\n', start)) {
    lines.push_back(wrapped.substr(start, end - start));
  }
  return lines;
}

// Null stands for a direction without a measured pass, which keeps it apart from a measured zero.
// The cell's mean latency is not written.
Json CellJson(const std::optional<ProfileCell>& cell) {
  if (!cell) return Json();
  return {{"mib_per_s", cell->MibPerSecond}, {"iops", cell->Iops}, {"p99_us", cell->P99Micros}};
}

Json PhaseJson(const TimedPhaseRecord& record) {
  const TimedPhaseResult& result = record.Result;
  const LatencyHistogram& latency = result.Latency;
  Json phase = {{"name", record.Name}, {"kind", KindWord(record.Shape.ReadPercent)}};
  // Row and pass are written only for a profile's phases; elsewhere they are still 0 and would
  // look like a position, though both count from 1.
  if (record.InProfile) {
    phase["row"] = record.Row;
    phase["pass"] = record.Pass;
  }
  phase["access"] = record.Shape.Order == Access::Random ? "random" : "sequential";
  phase["block_bytes"] = record.Shape.BlockBytes;
  phase["queue_depth"] = record.Shape.QueueDepth;
  phase["threads"] = record.Shape.Threads;
  // Written for pure phases as well, as 0 or 100, so the key is there whatever the kind.
  phase["mix_read_percent"] = record.Shape.ReadPercent;
  // The time the phase really took, from its result, not the time the plan asked for.
  phase["seconds"] = result.Elapsed.Seconds();
  phase["mib_per_s"] = result.MibPerSecond();
  phase["iops"] = result.Iops();
  phase["reads"] = result.Reads;
  phase["writes"] = result.Writes;
  phase["latency_us"] = {
      {"mean", latency.MeanMicros()},           {"p50", latency.PercentileMicros(50)},
      {"p90", latency.PercentileMicros(90)},    {"p99", latency.PercentileMicros(99)},
      {"p999", latency.PercentileMicros(99.9)}, {"max", latency.MaxMicros()}};
  phase["cpu_seconds"] = result.CpuSeconds;
  phase["engine"] = result.Engine;
  return phase;
}

}  // namespace

// The choice falls before rounding: 9,4 keeps its decimal, 10,4 becomes "10".
std::string MicrosText(double micros) {
  return micros < 10 ? DecimalNumber(micros, 1) : GroupedNumber(std::round(micros));
}

// Width is counted in columns, not bytes, since "–" and "µ" take several bytes in UTF-8 but one
// column. Testing for a longer text first also keeps the unsigned subtraction from wrapping round
// to a huge count of spaces.
std::string PaddedLeft(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

// Needs at least one value in both branches, as the extreme of an empty range cannot be
// dereferenced. CellOf ensures this by returning early. Without `best`, `higherIsBetter` has no
// effect.
double MedianOrBest(const std::vector<double>& values, bool best, bool higherIsBetter) {
  if (!best) return Median(values);
  return higherIsBetter ? *std::max_element(values.begin(), values.end())
                        : *std::min_element(values.begin(), values.end());
}

// Only exactly 0 and 100 count as pure; anything between names its share of reading. The threshold
// lines use the same words.
std::string TransferWord(int readPercent) {
  if (readPercent == 100) return "Lesen";
  if (readPercent == 0) return "Schreiben";
  return "Gemischt (" + std::to_string(readPercent) + " % Lesen)";
}

// IOPS are rounded before they are grouped, while the rate keeps one decimal. Mean and p99 go
// through MicrosText, so one may show a decimal and the other not.
std::string TimedPhaseLine(const TimedPhaseRecord& record) {
  const TimedPhaseResult& result = record.Result;
  return record.Name + " " + TransferWord(record.Shape.ReadPercent) + ": " +
         MibText(result.MibPerSecond()) + " MByte/s · " + GroupedNumber(std::round(result.Iops())) +
         " IOPS · Latenz µs Mittel " + MicrosText(result.Latency.MeanMicros()) + " · p99 " +
         MicrosText(result.Latency.PercentileMicros(99));
}

// The figures are reduced independently, so one cell may mix passes. With 400 MByte/s at p99 100
// µs and 500 MByte/s at p99 200 µs, the best cell shows 500 and 100. The median p99 is likewise
// the median of the passes' own p99 values, not the p99 of all their requests together.
std::optional<ProfileCell> CellOf(const std::vector<TimedPhaseResult>& passes, bool best) {
  if (passes.empty()) return std::nullopt;
  std::vector<double> rates, iops, p99s, means;
  for (const TimedPhaseResult& pass : passes) {
    rates.push_back(pass.MibPerSecond());
    iops.push_back(pass.Iops());
    p99s.push_back(pass.Latency.PercentileMicros(99));
    means.push_back(pass.Latency.MeanMicros());
  }
  return ProfileCell{MedianOrBest(rates, best, true), MedianOrBest(iops, best, true),
                     MedianOrBest(p99s, best, false), MedianOrBest(means, best, false)};
}

std::vector<std::string> ProfileHeadLines(const TestPlan& plan) {
  // With one pass, median and best are the same value, so neither is named.
  const std::string passes = plan.Runs == 1
                                 ? "1 Durchgang"
                                 : std::string(plan.Best ? "Bestwerte" : "Median") + " aus " +
                                       std::to_string(plan.Runs) + " Durchgängen";
  const std::string settings = "Voreinstellung „" + std::string(PresetNamed(plan.Preset).Name) +
                               "“, Testdatei " + GroupedNumber(plan.Size) + " MByte, je Phase " +
                               GermanNumber(plan.Seconds) + " s, " + passes + ", " +
                               (plan.Direct ? kCacheBypassed : kThroughCache) + ".";
  const std::string units =
      "Einheiten: MByte/s = MiB/s (1 MByte = 1.048.576 Bytes); p99 µs ist die Latenz, unter der "
      "99 von 100 Anfragen blieben.";
  // The two texts are wrapped separately, so the units begin on a line of their own.
  std::vector<std::string> lines = LinesOf(Wrapped("", 0, settings));
  for (std::string& line : LinesOf(Wrapped("", 0, units))) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> ProfileTableLines(const std::vector<ProfileRow>& rows, bool best) {
  // The 12 columns are those of the test's name, the 32 those of the reading cell, which puts
  // "Schreiben" over the second group of figures.
  const std::string groups = PaddedRight("", 12) + PaddedRight("   Lesen", 32) + "   Schreiben";
  const std::string head = PaddedRight("Test", 12) + PaddedLeft("MByte/s", 12) +
                           PaddedLeft("IOPS", 11) + PaddedLeft("p99 µs", 9) +
                           PaddedLeft("MByte/s", 12) + PaddedLeft("IOPS", 11) +
                           PaddedLeft("p99 µs", 9);
  std::vector<std::string> lines{groups, head};
  // A row without passes still gets its line, filled with dashes by Cells, so the table keeps its
  // shape after a run that ended early.
  for (const ProfileRow& row : rows) {
    lines.push_back(PaddedRight(row.Name, 12) + Cells(CellOf(row.Reads, best)) +
                    Cells(CellOf(row.Writes, best)));
  }
  return lines;
}

// A file exactly as large as the memory still counts as fitting. A memory size of 0 or less stands
// for unknown and gives no note.
std::string PageCacheNote(std::int64_t fileBytes, std::int64_t memoryBytes,
                          std::string_view whenCached) {
  if (memoryBytes <= 0 || fileBytes > memoryBytes) return "";
  return "Hinweis: Die Testdatei (" + GroupedNumber(static_cast<double>(fileBytes) / kMib) +
         " MByte) passt in den Arbeitsspeicher (" +
         GroupedNumber(std::floor(static_cast<double>(memoryBytes) / kMib)) + " MByte); " +
         std::string(whenCached) +
         " kann der Seitencache Zugriffe bedienen, und die Werte zeigen dann den "
         "Arbeitsspeicher statt des Datenträgers.";
}

// `inProfile` selects one of the two kinds of record, so a list that holds both can be written as
// two separate arrays. The records keep their order, and without a match the array is empty, not
// null.
Json TimedPhasesJson(const std::vector<TimedPhaseRecord>& records, bool inProfile) {
  Json list = Json::array();
  for (const TimedPhaseRecord& record : records) {
    if (record.InProfile == inProfile) list.push_back(PhaseJson(record));
  }
  return list;
}

// Must be given the same `best` as ProfileTableLines for both to show the same figures; here they
// are unrounded.
Json ProfileTableJson(const std::vector<ProfileRow>& rows, bool best) {
  Json table = Json::array();
  for (const ProfileRow& row : rows) {
    table.push_back({{"name", row.Name},
                     {"read", CellJson(CellOf(row.Reads, best))},
                     {"write", CellJson(CellOf(row.Writes, best))}});
  }
  return table;
}

}  // namespace durchsatz
