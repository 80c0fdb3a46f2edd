#include "session/timed_report.h"

#include <cmath>

#include "bench/german_number.h"

namespace durchsatz {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kMib = 1048576.0;

// Latencies below 10 µs (a page cache, a RAM disk) with one decimal, so that they do not all
// read "0" or "3".
std::string MicrosText(double micros) {
  return micros < 10 ? DecimalNumber(micros, 1) : GroupedNumber(std::round(micros));
}

std::string MibText(double mibPerSecond) { return DecimalNumber(mibPerSecond, 1); }

// Characters as a terminal counts them: UTF-8's continuation bytes take no column.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

std::string PaddedLeft(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string Cells(const std::optional<TimedPhaseResult>& result) {
  if (!result) return PaddedLeft("–", 12) + PaddedLeft("–", 11) + PaddedLeft("–", 9);
  return PaddedLeft(MibText(result->MibPerSecond()), 12) +
         PaddedLeft(GroupedNumber(std::round(result->Iops())), 11) +
         PaddedLeft(MicrosText(result->Latency.PercentileMicros(99)), 9);
}

Json PhaseJson(const TimedPhaseRecord& record) {
  const TimedPhaseResult& result = record.Result;
  const LatencyHistogram& latency = result.Latency;
  return {{"name", record.Name},
          {"access", record.Shape.Order == Access::Random ? "random" : "sequential"},
          {"block_bytes", record.Shape.BlockBytes},
          {"queue_depth", record.Shape.QueueDepth},
          {"threads", record.Shape.Threads},
          {"mix_read_percent", record.Shape.ReadPercent},
          {"seconds", result.Elapsed.Seconds()},
          {"mib_per_s", result.MibPerSecond()},
          {"iops", result.Iops()},
          {"reads", result.Reads},
          {"writes", result.Writes},
          {"latency_us",
           {{"mean", latency.MeanMicros()},
            {"p50", latency.PercentileMicros(50)},
            {"p90", latency.PercentileMicros(90)},
            {"p99", latency.PercentileMicros(99)},
            {"p999", latency.PercentileMicros(99.9)},
            {"max", latency.MaxMicros()}}},
          {"cpu_seconds", result.CpuSeconds},
          {"engine", result.Engine}};
}

}  // namespace

std::string TransferWord(int readPercent) {
  if (readPercent == 100) return "Lesen";
  if (readPercent == 0) return "Schreiben";
  return "Gemischt (" + std::to_string(readPercent) + " % Lesen)";
}

std::string TimedPhaseLine(const TimedPhaseRecord& record) {
  const TimedPhaseResult& result = record.Result;
  return record.Name + " " + TransferWord(record.Shape.ReadPercent) + ": " +
         MibText(result.MibPerSecond()) + " MByte/s · " + GroupedNumber(std::round(result.Iops())) +
         " IOPS · Latenz µs Mittel " + MicrosText(result.Latency.MeanMicros()) + " · p99 " +
         MicrosText(result.Latency.PercentileMicros(99));
}

std::vector<std::string> ProfileTableLines(const std::vector<ProfileRow>& rows) {
  const std::string groups = PaddedRight("", 12) + PaddedRight("   Lesen", 32) + "   Schreiben";
  const std::string head = PaddedRight("Test", 12) + PaddedLeft("MByte/s", 12) +
                           PaddedLeft("IOPS", 11) + PaddedLeft("p99 µs", 9) +
                           PaddedLeft("MByte/s", 12) + PaddedLeft("IOPS", 11) +
                           PaddedLeft("p99 µs", 9);
  std::vector<std::string> lines{groups, head};
  for (const ProfileRow& row : rows) {
    lines.push_back(PaddedRight(row.Name, 12) + Cells(row.Read) + Cells(row.Write));
  }
  return lines;
}

std::string PageCacheNote(std::int64_t fileBytes, std::int64_t memoryBytes) {
  if (memoryBytes <= 0 || fileBytes > memoryBytes) return "";
  return "Hinweis: Die Testdatei (" + GroupedNumber(static_cast<double>(fileBytes) / kMib) +
         " MByte) passt in den Arbeitsspeicher (" +
         GroupedNumber(std::floor(static_cast<double>(memoryBytes) / kMib)) +
         " MByte); ohne --direct kann der Seitencache Zugriffe bedienen, und die Werte zeigen "
         "dann den Arbeitsspeicher statt des Datenträgers.";
}

Json TimedPhasesJson(const std::vector<TimedPhaseRecord>& records, bool inProfile) {
  Json list = Json::array();
  for (const TimedPhaseRecord& record : records) {
    if (record.InProfile == inProfile) list.push_back(PhaseJson(record));
  }
  return list;
}

}  // namespace durchsatz
