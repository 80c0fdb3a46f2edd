/*
 * Words the outcome of a verifying read as German lines and as a single cache word. VerifyLines
 * gives one line for a sound tally, otherwise the amount in each state, the first damage and an
 * explanation for each kind of damage found. HowRead and CacheWord both rest on CacheKept, so the
 * text and the word agree on how the data was read.
 */
#include "session/verify_report.h"

#include <algorithm>
#include <array>

#include "bench/block_size.h"
#include "bench/german_number.h"

namespace durchsatz {
namespace {

// StateLine indexes this by the value of SectorState, so the entries must keep the enum's order.
// The padding brings each label to 15 columns to align the amounts.
constexpr std::array<const char*, kSectorStates> kStateNames = {
    "unversehrt:    ", "verändert:     ", "überschrieben: ", "verloren:      "};

bool CacheKept(const VerifyRecord& record) {
  // An unknown share counts as 0, so the cache is then reported as dropped.
  return !record.CacheBypassed && record.CachedAfterDrop.value_or(0) > 0;
}

// Said as it was: a drop that the file system ignored means the check read memory.
std::string HowRead(const VerifyRecord& record) {
  if (record.CacheBypassed) return "vom Datenträger gelesen, am Cache des Systems vorbei";
  if (CacheKept(record)) {
    // Rounds to whole percent but shows at least 1: a share of 0.002 gives 0.7, cut to 0 and
    // raised to 1, since "0 %" would contradict the sentence.
    const int percent = std::max(1, static_cast<int>(*record.CachedAfterDrop * 100 + 0.5));
    return "der Seitencache ließ sich nicht leeren: " + std::to_string(percent) +
           " % der Datei kamen aus dem Speicher";
  }
  return "vom Datenträger gelesen, der Seitencache war vorher geleert";
}

std::string SectorsText(std::int64_t sectors) {
  return GroupedNumber(static_cast<double>(sectors)) + (sectors == 1 ? " Sektor" : " Sektoren");
}

std::string StateLine(const SectorTally& tally, SectorState state) {
  const auto index = static_cast<std::size_t>(state);
  std::string line =
      std::string("  ") + kStateNames[index] + MByteText(tally.Bytes(state)) + " MByte";
  // The first offset is read only when the state has sectors; without any there is nothing to
  // dereference.
  if (state != SectorState::Intact && tally.Sectors[index] > 0) {
    line += " (" + SectorsText(tally.Sectors[index]) + "), ab " +
            MByteText(*tally.FirstOffset[index]) + " MByte";
  }
  return line;
}

std::string Meaning(const SectorTally& tally, SectorState state) {
  // Dereferenced before the switch, so the caller must pass a state that has sectors; VerifyLines
  // checks the count first.
  const std::string from = MByteText(*tally.FirstOffset[static_cast<std::size_t>(state)]);
  switch (state) {
    case SectorState::Overwritten:
      return "Der Datenträger fasst weniger, als er meldet: Ab " + from +
             " MByte landeten Daten auf Stellen, die schon andere Daten dieses Tests hielten, "
             "wie bei gefälschten Speichern.";
    case SectorState::Lost:
      return "Ab " + from +
             " MByte kam nicht zurück, was geschrieben wurde (Nullen, ältere oder fremde "
             "Daten): Der Datenträger hat Daten verloren.";
    case SectorState::Changed:
      return "Ab " + from +
             " MByte kamen einzelne Bits verfälscht zurück: Der Datenträger oder seine "
             "Anbindung arbeitet fehlerhaft.";
    case SectorState::Intact:
      break;
  }
  return "";
}

}  // namespace

const char* CacheWord(const VerifyRecord& record) {
  if (record.CacheBypassed) return "bypassed";
  return CacheKept(record) ? "kept" : "dropped";
}

std::string MByteText(std::int64_t bytes) {
  return DecimalNumber(static_cast<double>(bytes) / kBlockBytes, 3);
}

std::vector<std::string> VerifyLines(const VerifyRecord& record) {
  const SectorTally& tally = record.Tally;
  if (tally.Sound()) {
    return {"Prüfung: Alle " +
            GroupedNumber(static_cast<double>(tally.Bytes(SectorState::Intact) / kBlockBytes)) +
            " MByte kamen unversehrt zurück (" + HowRead(record) + ")."};
  }
  std::vector<std::string> lines = {"Prüfung: Nicht alle Daten kamen unversehrt zurück (" +
                                    HowRead(record) + ")."};
  for (const SectorState state :
       {SectorState::Intact, SectorState::Changed, SectorState::Overwritten, SectorState::Lost}) {
    lines.push_back(StateLine(tally, state));
  }
  // The early return for a sound tally comes before this, so a first damaged sector is expected
  // here.
  lines.push_back("Der erste beschädigte Sektor liegt bei " + MByteText(*tally.FirstDamaged()) +
                  " MByte.");
  // Explanations have their own order, with overwritten data first, and several can follow one
  // another when the damage is mixed.
  for (const SectorState state :
       {SectorState::Overwritten, SectorState::Lost, SectorState::Changed}) {
    if (tally.Sectors[static_cast<std::size_t>(state)] > 0) {
      lines.push_back(Meaning(tally, state));
    }
  }
  return lines;
}

}  // namespace durchsatz
