#include "session/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session/timed_report.h"

namespace durchsatz {
namespace {

TEST(WithReason, AddsTheSystemsWordsOnlyWhereTheySaySomethingElse) {
  struct Case {
    const char* text;
    const char* reason;
    const char* line;
  };
  const Case cases[] = {
      {"Dateizugriff verweigert.", "Permission denied",
       "Dateizugriff verweigert. (Permission denied)"},
      {"E/A-Fehler 112.", "No space left on device", "E/A-Fehler 112. (No space left on device)"},
      {"Datei nicht gefunden.", "Datei nicht gefunden", "Datei nicht gefunden."},
      {"Datei nicht gefunden.", "Datei nicht gefunden.", "Datei nicht gefunden."},
      {"Datei nicht gefunden.", "DATEI NICHT GEFUNDEN ", "Datei nicht gefunden."},
      {"Ungültiger Dateiname.", "Datei oder Verzeichnis nicht gefunden",
       "Ungültiger Dateiname. (Datei oder Verzeichnis nicht gefunden)"},
      {"Zu wenig Speicherplatz.", "", "Zu wenig Speicherplatz."},
      {"Zu wenig Speicherplatz.", ".", "Zu wenig Speicherplatz."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(WithReason(c.text, c.reason), c.line);
  }
}

TEST(ByteCount, SaysByteForOne) {
  EXPECT_EQ(ByteCount(0), "0 Bytes");
  EXPECT_EQ(ByteCount(1), "1 Byte");
  EXPECT_EQ(ByteCount(6), "6 Bytes");
  EXPECT_EQ(ByteCount(5368709120), "5.368.709.120 Bytes");
}

TimedPhaseResult Measured(std::int64_t requests, std::uint64_t latencyNanoseconds) {
  TimedPhaseResult result;
  result.Elapsed = Duration::FromSeconds(2);
  result.Bytes = requests * 1048576;
  for (std::int64_t i = 0; i < requests; ++i) result.Latency.Record(latencyNanoseconds);
  return result;
}

// The read figures under "Lesen", the write figures under "Schreiben", a row not measured as
// dashes.
TEST(ProfileTable, EachPhaseInItsOwnColumns) {
  std::vector<ProfileRow> rows = ProfileRows();
  rows[0].Read = Measured(800, 20000);
  rows[0].Read->Reads = 800;
  rows[0].Write = Measured(100, 5000);
  rows[0].Write->Writes = 100;
  const std::vector<std::string> lines = ProfileTableLines(rows);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "               Lesen                           Schreiben");
  EXPECT_EQ(lines[2],
            "SEQ1M Q8T1         400,0        400       20        50,0         50      5,0");
  EXPECT_EQ(lines[3],
            "SEQ1M Q1T1             –          –        –           –          –        –");
}

}  // namespace
}  // namespace durchsatz
