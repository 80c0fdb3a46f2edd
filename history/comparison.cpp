/*
 * Reads the headline figures out of two kept JSON records and sets them side by side. FiguresOf
 * flattens each record into named rates, and Compare joins the two lists by name, so the name is
 * the key that decides which figures belong together. The finished lines then get their change in
 * percent and in words. Separately, the settings of both runs are rendered as text and compared,
 * giving a warning for each that differs.
 */
#include "history/comparison.h"

#include <cmath>

#include "bench/german_number.h"

namespace durchsatz::history {
namespace {

// A missing key, a wrong type and a non-object all give std::nullopt, so callers can pass a null
// Json for an absent part without checking first.
std::optional<double> NumberAt(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) {
    return std::nullopt;
  }
  return object[key].get<double>();
}

std::string TextAt(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return "";
  return object[key].get<std::string>();
}

// A figure without a rate is dropped instead of entered as 0, which would read as a measured
// standstill.
void AddFigure(std::vector<Figure>& figures, std::string name, std::optional<double> rate) {
  if (rate) figures.push_back({std::move(name), *rate});
}

std::string KindWord(const std::string& kind) {
  if (kind == "read") return "Lesen";
  if (kind == "write") return "Schreiben";
  return "Gemischt";
}

ComparedFigure* Find(std::vector<ComparedFigure>& figures, const std::string& name) {
  for (ComparedFigure& figure : figures) {
    if (figure.Name == name) return &figure;
  }
  return nullptr;
}

// Below 3 % two runs of one drive differ by chance; from 10 % on a reader should look.
std::string ChangeWords(double percent) {
  // The words follow the unrounded change: 2.96 is still "etwa gleich", although SignedPercent
  // shows it as "+3,0 %".
  const double size = std::abs(percent);
  if (size < 3) return "etwa gleich";
  const char* direction = percent > 0 ? "schneller" : "langsamer";
  return size < 10 ? direction : std::string("deutlich ") + direction;
}

std::string SignedPercent(double percent) {
  const double rounded = std::round(percent * 10) / 10;
  // Catches negative zero as well: −0.04 rounds to −0.0, which equals 0, and so gets "±0,0 %" and
  // no minus sign.
  if (rounded == 0) return "±0,0 %";
  return (rounded > 0 ? "+" : "−") + DecimalNumber(std::abs(rounded), 1) + " %";
}

std::string RateOrDash(const std::optional<double>& rate) { return rate ? RateNumber(*rate) : "—"; }

void CompleteLine(ComparedFigure& figure) {
  // A change needs both rates and a first rate above 0, which also rules out dividing by zero.
  // From 200 to 215 it is 15 / 200 * 100 = 7.5, "schneller". Otherwise ChangePercent stays empty
  // and the line ends after the two rates, a missing one shown as a dash.
  if (figure.Before && figure.After && *figure.Before > 0) {
    figure.ChangePercent = (*figure.After - *figure.Before) / *figure.Before * 100;
    figure.Words = ChangeWords(*figure.ChangePercent);
  }
  figure.Line = figure.Name + ": " + RateOrDash(figure.Before) + " → " + RateOrDash(figure.After) +
                " MByte/s";
  if (figure.ChangePercent) {
    figure.Line += ", " + SignedPercent(*figure.ChangePercent) + ", " + figure.Words;
  }
}

std::string YesNo(bool value) { return value ? "ja" : "nein"; }

// What a run measured that decides its figures, each as a reader reads it.
struct Setting {
  const char* Name;
  std::string (*Of)(const Json& run);
};
// Compare matches the returned texts, so the fallbacks count: a record without "queue_depth"
// equals one with depth 1, while a missing size becomes "?" and differs from a known one.
const Setting kSettings[] = {
    {"Größe",
     [](const Json& run) {
       const auto size = NumberAt(run, "size_mib");
       return size ? GroupedNumber(*size) + " MByte" : std::string("?");
     }},
    {"Direkt",
     [](const Json& run) {
       return YesNo(run.contains("mode") && run["mode"].value("direct", false));
     }},
    {"Anfragen",
     [](const Json& run) {
       const auto depth = NumberAt(run, "queue_depth");
       return depth ? GroupedNumber(*depth) : std::string("1");
     }},
    {"Daten",
     [](const Json& run) {
       return TextAt(run, "data") == "random" ? std::string("Zufall") : std::string("Nullen");
     }},
    {"Profil",
     [](const Json& run) {
       return run.contains("profile_settings") ? TextAt(run["profile_settings"], "preset")
                                               : std::string("keins");
     }},
};

}  // namespace

std::vector<Figure> FiguresOf(const Json& record) {
  std::vector<Figure> figures;
  if (!record.is_object() || !record.contains("run")) return figures;
  const Json& run = record["run"];
  // The profile table takes precedence and ends the search even when it is empty. An empty
  // "phases" array, by contrast, falls through to the medians of the single test.
  if (run.contains("profile_table") && run["profile_table"].is_array()) {
    for (const Json& row : run["profile_table"]) {
      const std::string name = TextAt(row, "name");
      AddFigure(figures, name + " Lesen", NumberAt(row.value("read", Json()), "mib_per_s"));
      AddFigure(figures, name + " Schreiben", NumberAt(row.value("write", Json()), "mib_per_s"));
    }
    return figures;
  }
  if (run.contains("phases") && run["phases"].is_array() && !run["phases"].empty()) {
    for (const Json& phase : run["phases"]) {
      AddFigure(figures, TextAt(phase, "name") + " " + KindWord(TextAt(phase, "kind")),
                NumberAt(phase, "mib_per_s"));
    }
    return figures;
  }
  AddFigure(figures, "Schreiben", NumberAt(run.value("write", Json()), "median"));
  AddFigure(figures, "Lesen", NumberAt(run.value("read", Json()), "median"));
  return figures;
}

Comparison Compare(const Json& before, const Json& after) {
  Comparison comparison;
  for (const Figure& figure : FiguresOf(before)) {
    comparison.Figures.emplace_back().Name = figure.Name;
    comparison.Figures.back().Before = figure.MibPerSecond;
  }
  // The lines keep the first record's order; figures found only in the second follow at the end
  // with Before empty.
  for (const Figure& figure : FiguresOf(after)) {
    ComparedFigure* known = Find(comparison.Figures, figure.Name);
    if (known == nullptr) {
      // Growing the vector may move its elements, so the pointer is taken anew from emplace_back
      // and used only within this pass.
      known = &comparison.Figures.emplace_back();
      known->Name = figure.Name;
    }
    known->After = figure.MibPerSecond;
  }
  // Runs after both lists are merged, because a line needs Before and After in their final state.
  for (ComparedFigure& figure : comparison.Figures) CompleteLine(figure);
  const Json& first = before.value("run", Json::object());
  const Json& second = after.value("run", Json::object());
  for (const Setting& setting : kSettings) {
    const std::string a = setting.Of(first);
    const std::string b = setting.Of(second);
    if (a != b) {
      comparison.Warnings.push_back("Unterschiedlich gemessen – " + std::string(setting.Name) +
                                    ": " + a + " gegenüber " + b + ".");
    }
  }
  return comparison;
}

std::string DriveName(const Json& record) {
  const Json& drive = record.value("drive", Json::object());
  std::string device = TextAt(drive, "device");
  // The device may stand in the run instead of the drive entry; the latter wins when both have
  // one.
  if (device.empty()) device = TextAt(record.value("run", Json::object()), "device");
  const std::string model = TextAt(drive, "model");
  if (!model.empty()) return device.empty() ? model : model + " (" + device + ")";
  if (!device.empty()) return device;
  const std::string fileSystem = TextAt(record, "file_system");
  return fileSystem.empty() ? "kein Datenträger" : fileSystem + ", kein Datenträger";
}

}  // namespace durchsatz::history
