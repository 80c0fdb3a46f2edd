/*
 * Puts kept runs into words for the history list and finds the run a user names. ListLine joins
 * date, drive, test and figures into one line, each built from the record by its own function. The
 * record's layout is tested in the same order as in FiguresOf: profile, timed phases, then the
 * single test. ChooseRun works the other way, from a number, a word or an identifier to an index
 * into the runs.
 */
#include "history/listing.h"

#include <algorithm>

#include "bench/german_number.h"
#include "history/comparison.h"

namespace durchsatz::history {
namespace {

std::string Quoted(const std::string& text) { return "„" + text + "“"; }

// Returns a reference into `record`, which must outlive its use. The empty object is static so
// that the fallback reference stays valid too.
const Json& RunOf(const Json& record) {
  static const Json kNone = Json::object();
  return record.contains("run") && record["run"].is_object() ? record["run"] : kNone;
}

// At most nine digits: 999999999 fits an unsigned long on every platform, so std::stoul in
// ChooseRun cannot throw.
bool IsWhole(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsIdPrefix(const std::string& text) {
  return text.size() >= 8 && text.size() <= 32 &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string ProfileFigures(const Json& table) {
  std::string text;
  for (const Json& row : table) {
    const auto rate = [&row](const char* phase) {
      // A missing phase keeps its place as a dash, so each row shows both L and S, where FiguresOf
      // would leave the figure out.
      const Json cell = row.value(phase, Json());
      return cell.is_object() && cell.contains("mib_per_s") && cell["mib_per_s"].is_number()
                 ? RateNumber(cell["mib_per_s"].get<double>())
                 : std::string("—");
    };
    if (!text.empty()) text += " · ";
    text += row.value("name", std::string()) + " L " + rate("read") + " S " + rate("write");
  }
  return text + " MByte/s";
}

}  // namespace

std::string DateText(const std::string& iso8601) {
  // "2027-01-02T18:40:12+01:00"
  if (iso8601.size() < 16 || iso8601[4] != '-' || iso8601[10] != 'T') return iso8601;
  // Gives "02.01.2027 18:40". The clock time is copied as written, with seconds and offset cut off
  // and no conversion to the local zone. The length check above keeps these positions in range;
  // text of another shape is returned unchanged.
  return iso8601.substr(8, 2) + "." + iso8601.substr(5, 2) + "." + iso8601.substr(0, 4) + " " +
         iso8601.substr(11, 5);
}

std::string TestText(const Json& record) {
  const Json& run = RunOf(record);
  if (run.contains("profile_settings") && run["profile_settings"].is_object()) {
    return "Profil " + Quoted(run["profile_settings"].value("preset", std::string()));
  }
  if (run.contains("phases") && run["phases"].is_array() && !run["phases"].empty()) {
    return "zeitbasiert";
  }
  std::string text = run.contains("size_mib") && run["size_mib"].is_number()
                         ? GroupedNumber(run["size_mib"].get<double>()) + " MByte"
                         : std::string("?");
  if (run.contains("mode") && run["mode"].value("direct", false)) text += ", direkt";
  if (const int depth = run.value("queue_depth", 1); depth > 1) {
    text += ", " + std::to_string(depth) + " Anfragen";
  }
  if (run.value("data", std::string()) == "random") text += ", Zufallsdaten";
  return text;
}

std::string FiguresText(const Json& record) {
  const Json& run = RunOf(record);
  std::string ending;
  // An error takes precedence over "stopped", so a run with both is listed as failed.
  if (run.contains("error") && run["error"].is_object()) {
    ending = "fehlgeschlagen: " + run["error"].value("message", std::string());
  } else if (record.value("stopped", false)) {
    ending = "abgebrochen";
  }
  std::string figures;
  if (run.contains("profile_table") && run["profile_table"].is_array() &&
      !run["profile_table"].empty()) {
    figures = ProfileFigures(run["profile_table"]);
  } else {
    for (const Figure& figure : FiguresOf(record)) {
      figures +=
          (figures.empty() ? "" : " · ") + figure.Name + " " + RateNumber(figure.MibPerSecond);
    }
    if (!figures.empty()) figures += " MByte/s";
  }
  if (ending.empty()) return figures.empty() ? "keine Werte" : figures;
  // Figures reached before the end are kept, with the ending in brackets, as in "Schreiben 200
  // MByte/s (abgebrochen)".
  return figures.empty() ? ending : figures + " (" + ending + ")";
}

std::string ListLine(std::size_t number, const KeptRun& run) {
  return std::to_string(number) + "  " + DateText(run.Kept) + "  " + DriveName(run.Record) + "  " +
         TestText(run.Record) + "  " + FiguresText(run.Record);
}

RunChoice ChooseRun(const std::vector<KeptRun>& runs, const std::string& name) {
  const std::size_t count = runs.size();
  const std::string there = count == 0   ? "der Verlauf ist leer"
                            : count == 1 ? "es gibt nur den Lauf 1"
                                         : "es gibt die Läufe 1 bis " + std::to_string(count);
  if (name == "last" || name == "previous") {
    const std::size_t back = name == "last" ? 1 : 2;
    // Comparing first keeps the unsigned subtraction from wrapping. With five runs "last" gives
    // index 4 and "previous" index 3; with one run "previous" gets the message.
    if (count >= back) return {count - back, ""};
    return {std::nullopt, "Kein Lauf " + Quoted(name) + " im Verlauf: " + there + "."};
  }
  // Tested before the identifier, so a name of eight or nine digits counts as a number. Numbers
  // start at 1, the returned index at 0.
  if (IsWhole(name)) {
    const std::size_t number = std::stoul(name);
    if (number >= 1 && number <= count) return {number - 1, ""};
    return {std::nullopt, "Kein Lauf " + name + " im Verlauf: " + there + "."};
  }
  if (IsIdPrefix(name)) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < count; ++i) {
      if (!runs[i].Id.starts_with(name)) continue;
      // The loop goes on after a first match just to notice a second one: an ambiguous prefix is
      // refused instead of resolved to the earlier run.
      if (found) return {std::nullopt, "Die Kennung " + Quoted(name) + " passt auf mehrere Läufe."};
      found = i;
    }
    if (found) return {found, ""};
    return {std::nullopt, "Kein Lauf mit der Kennung " + Quoted(name) + " im Verlauf."};
  }
  return {std::nullopt,
          "Ein Lauf ist eine Nummer aus „--history“, „last“, „previous“ oder eine "
          "Kennung, nicht " +
              Quoted(name) + "."};
}

}  // namespace durchsatz::history
