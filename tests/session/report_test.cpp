/*
 * Checks two helpers for the German report texts: WithReason, which appends the system's reason in
 * brackets, and ByteCount, which writes a number of bytes in words.
 */
#include "session/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>


namespace durchsatz {
namespace {

TEST(WithReason, AddsTheSystemsWordsOnlyWhereTheySaySomethingElse) {
  struct Case {
    const char* text;
    const char* reason;
    const char* line;
  };
  // Case, a final full stop and a trailing space do not make a reason different. One that is empty
  // or only a full stop adds no brackets.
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
  // 5 GiB, a count beyond 32 bits, grouped in threes by full stops.
  EXPECT_EQ(ByteCount(5368709120), "5.368.709.120 Bytes");
}

}  // namespace
}  // namespace durchsatz
