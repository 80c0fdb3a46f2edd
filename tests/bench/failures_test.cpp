/*
 * Pins down the error texts and the family of exception classes that the rest of the program
 * relies on. Known I/O codes have a text of their own and others show their number. The box text
 * adds a period by a plain comparison of the last byte, and failures can be caught through their
 * base classes.
 */
#include "bench/failures.h"

#include <gtest/gtest.h>

namespace durchsatz {
namespace {

TEST(IoErrorText, NamesKnownCodesAndNumbersTheRest) {
  struct Case {
    std::int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {6, "E/A-Fehler 6"},
      {32, "E/A-Fehler 32"},
      {112, "E/A-Fehler 112"},
      {-7, "E/A-Fehler -7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IoErrorText(c.code), c.text);
    // The exception built from the code alone has to carry the same text, through Message() as
    // well as through what().
    const EInOutError failure(c.code);
    EXPECT_EQ(failure.IoCode, c.code);
    EXPECT_EQ(failure.Message(), c.text);
    EXPECT_STREQ(failure.what(), c.text);
  }
}

TEST(ErrorBoxText, AppendsAPeriodAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* text;
  };
  // The last byte decides: "!" (0x21), "," (0x2C) and "-" (0x2D) lie below "." (0x2E) and stay,
  // while "6" (0x36) gets a period. Bytes of umlauts are 0x80 or more and count as above only when
  // compared unsigned.
  const Case cases[] = {
      {"Datei nicht gefunden", "Datei nicht gefunden."},
      {"E/A-Fehler 6", "E/A-Fehler 6."},
      {"Ende.", "Ende."},
      {"Leer ", "Leer "},
      {"Halt!", "Halt!"},
      {"Komma,", "Komma,"},
      {"Strich-", "Strich-"},
      {"Pfad/", "Pfad/."},  // "/" sorts just above "."
      {"Größe", "Größe."},
      {"Fuß", "Fuß."},  // the last byte of a UTF-8 letter sorts above "."
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.text);
  }
}

TEST(Failures, FloatingPointFailuresBelongToTheMathFamily) {
  // Were the class outside the caught family, the exception would leave the try block and fail the
  // test.
  try {
    throw EZeroDivide();
  } catch (const EMathError& failure) {
    EXPECT_EQ(failure.Message(), "Gleitkommadivision durch Null");
    EXPECT_STREQ(failure.ClassName(), "EZeroDivide");
  }
  try {
    throw EInvalidOp();
  } catch (const EExternal& failure) {
    EXPECT_EQ(failure.Message(), "Ungültige Gleitkommaoperation");
    EXPECT_STREQ(failure.ClassName(), "EInvalidOp");
  }
  // The reference to the base keeps the temporary alive, and the name still comes from the derived
  // class.
  const Exception& io = EInOutError(2);
  EXPECT_STREQ(io.ClassName(), "EInOutError");
}

}  // namespace
}  // namespace durchsatz
