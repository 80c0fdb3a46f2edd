/*
 * Words the German sentences that refuse a test path or ask before overwriting a file. The refusal
 * maps the kind found by os::CheckTestPath to one sentence, with paths passed through ShownPath
 * before they are quoted. The overwrite question inserts its texts as given.
 */
#include "bench/test_path.h"

#include "bench/shown_path.h"

namespace durchsatz {
namespace {

std::string Quoted(const std::string& path) { return "„" + ShownPath(path) + "“"; }

}  // namespace

std::string TestPathRefusal(const std::string& path) {
  return TestPathRefusal(path, os::CheckTestPath(path));
}

std::string TestPathRefusal(const std::string& path, const os::TestPathCheck& check) {
  using os::TestPathKind;
  const std::string named = Quoted(path);
  switch (check.Kind) {
    case TestPathKind::Usable:
      return "";
    // Has a sentence of its own, as quoting an empty path would show a pair of quotes around
    // nothing.
    case TestPathKind::Empty:
      return "Keine Testdatei angegeben.";
    case TestPathKind::Folder:
      return named + " ist ein Ordner.";
    case TestPathKind::Device:
      return named + " ist ein Gerät, keine Datei; der Test würde es überschreiben.";
    case TestPathKind::InDeviceFolder:
      return named +
             " ist kein Gerät, und im Geräteordner legt Durchsatz keine Testdatei an: sie läge "
             "im Arbeitsspeicher, nicht auf einem Datenträger.";
    case TestPathKind::Fifo:
      return named + " ist eine benannte Pipe (FIFO), keine Datei.";
    case TestPathKind::Socket:
      return named + " ist ein Socket, keine Datei.";
    case TestPathKind::KernelFileSystem:
      return named +
             " liegt auf einem Dateisystem des Kernels (wie /proc oder /sys): Einstellungen, "
             "kein Datenträger.";
    case TestPathKind::MissingFolder:
      // Names the folder the check reports, here and in the next case, since the obstacle is there
      // and not at the path itself.
      return "Der Ordner " + Quoted(check.Folder) + " existiert nicht.";
    case TestPathKind::FileOnTheWay:
      return Quoted(check.Folder) + " ist eine Datei, kein Ordner.";
    case TestPathKind::Link:
      return named + " ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung.";
    case TestPathKind::InvalidName:
      return named +
             " ist kein gültiger Dateiname: Windows erlaubt darin keine Steuerzeichen und "
             "keines der Zeichen < > \" | ? *.";
  }
  // Reached only by a kind without a case above. Callers read the empty text as usable, so a new
  // kind that must be refused needs its own case.
  return "";
}

// The count is plain digits without grouping: 5000000 gives "5000000 Byte".
std::string OverwriteQuestion(std::string_view shown, std::uint64_t bytes) {
  return OverwriteQuestion(shown, std::to_string(bytes) + " Byte");
}

std::string OverwriteQuestion(std::string_view shown, std::string_view size) {
  return "Die Datei „" + std::string(shown) + "“ enthält bereits Daten (" + std::string(size) +
         "). Der Test überschreibt sie und löscht sie danach. Fortfahren?";
}

}  // namespace durchsatz
