/*
 * Turns the state of an output that could not be opened into one German sentence for the user,
 * choosing by the kind of refusal and falling back on the system's reason.
 */
#include "session/os/output_file.h"

#include "bench/shown_path.h"

namespace durchsatz {
namespace {

std::string Noun(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::Device:
      return "ein Gerät";
    case SpecialFile::Pipe:
      return "eine benannte Pipe (FIFO)";
    case SpecialFile::Socket:
      return "ein Socket";
    // Only Other gets this far from CreateFailure, which answers None and the two folder kinds
    // before it asks for a noun.
    case SpecialFile::Other:
    case SpecialFile::InDeviceFolder:
    case SpecialFile::PseudoFiles:
    case SpecialFile::None:
      break;
  }
  return "eine besondere Datei";
}

}  // namespace

std::string CreateFailure(const OutputFile& file, const std::string& named) {
  // Needs a file that failed: with an empty Error() the sentence would give no reason after its
  // colon.
  if (file.Refused() == SpecialFile::None) {
    return named + " lässt sich nicht anlegen: " + file.Error() + ".";
  }
  if (file.Refused() == SpecialFile::InDeviceFolder) {
    return named + " läge im Geräteordner, im Arbeitsspeicher statt auf einem Datenträger; " +
           "Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien.";
  }
  if (file.Refused() == SpecialFile::PseudoFiles) {
    return named + " läge auf einem Dateisystem des Kernels (wie /proc oder /sys); " +
           "Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien.";
  }
  const std::string what =
      file.LinkTarget().empty()
          ? Noun(file.Refused())
          : "ein Verweis auf " + Noun(file.Refused()) + " (" + ShownPath(file.LinkTarget()) + ")";
  return named + " ist " + what + "; Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien.";
}

}  // namespace durchsatz
