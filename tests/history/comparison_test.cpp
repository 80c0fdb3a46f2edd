/*
 * Checks how two kept runs are set against each other: the figures with their change, the warnings
 * where settings differ, and the name a drive goes by. Record wraps a run and a drive in the JSON
 * of a kept record; the tests pass such records to Compare or DriveName and match the German texts
 * exactly. A run with a profile table gives figures per row, read before write, while one without
 * gives its medians, write before read.
 */
#include "history/comparison.h"

#include <gtest/gtest.h>

namespace durchsatz::history {
namespace {

Json Record(const char* run, const char* drive = R"({"model":null,"device":"/dev/vda"})") {
  // Both arguments are pasted in as they are, so each must be a complete JSON value in itself.
  return Json::parse(std::string(R"({"id":"a","kept":"k","file_system":"ext4","drive":)") + drive +
                     R"(,"run":)" + run + "}");
}

constexpr const char* kOneTest =
    R"({"size_mib":200,"mode":{"direct":false},"queue_depth":1,"data":"zero",)"
    R"("write":{"median":699.09},"read":{"median":20688.2}})";

TEST(Comparison, GivesEachFigureBothRatesAndTheirChange) {
  const Json before =
      Record(R"({"size_mib":1024,"mode":{"direct":true},"queue_depth":1,)"
             R"("data":"zero","profile_settings":{"preset":"standard"},)"
             R"("profile_table":[)"
             R"({"name":"SEQ1M Q8T1","read":{"mib_per_s":3412.2},"write":{"mib_per_s":1000}},)"
             R"({"name":"RND4K Q1T1","read":{"mib_per_s":48.5},"write":null}]})");
  const Json after =
      Record(R"({"size_mib":1024,"mode":{"direct":true},"queue_depth":1,)"
             R"("data":"zero","profile_settings":{"preset":"standard"},)"
             R"("profile_table":[)"
             R"({"name":"SEQ1M Q8T1","read":{"mib_per_s":2950},"write":{"mib_per_s":1050}},)"
             R"({"name":"RND4K Q1T1","read":{"mib_per_s":48.6},"write":{"mib_per_s":100}}]})");
  const Comparison comparison = Compare(before, after);
  std::vector<std::string> lines;
  for (const ComparedFigure& figure : comparison.Figures) lines.push_back(figure.Line);
  // The change is relative to the earlier run: (2950 - 3412.2) / 3412.2 gives −13,5 %. The null
  // write shows as a dash and gets no percentage, as there is no earlier rate to divide by.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SEQ1M Q8T1 Lesen: 3.412 → 2.950 MByte/s, −13,5 %, deutlich langsamer",
                       "SEQ1M Q8T1 Schreiben: 1.000 → 1.050 MByte/s, +5,0 %, schneller",
                       "RND4K Q1T1 Lesen: 48,5 → 48,6 MByte/s, +0,2 %, etwa gleich",
                       "RND4K Q1T1 Schreiben: — → 100 MByte/s",
                   }));
  EXPECT_TRUE(comparison.Warnings.empty());
}

TEST(Comparison, WarnsWhereTheTwoMeasuredDifferently) {
  struct Case {
    const char* after;
    std::vector<std::string> warnings;
  };
  // A run set against itself must not warn; the second case differs in four settings and expects
  // one warning for each, in this order.
  const Case cases[] = {
      {kOneTest, {}},
      {R"({"size_mib":1024,"mode":{"direct":true},"queue_depth":8,"data":"random",)"
       R"("write":{"median":700},"read":{"median":20000}})",
       {"Unterschiedlich gemessen – Größe: 200 MByte gegenüber 1.024 MByte.",
        "Unterschiedlich gemessen – Direkt: nein gegenüber ja.",
        "Unterschiedlich gemessen – Anfragen: 1 gegenüber 8.",
        "Unterschiedlich gemessen – Daten: Nullen gegenüber Zufall."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const Comparison comparison = Compare(Record(kOneTest), Record(c.after));
    EXPECT_EQ(comparison.Warnings, c.warnings);
    // Differing settings do not hold back the figures. The count is asserted because the next
    // lines index into them.
    ASSERT_EQ(comparison.Figures.size(), 2u);
    EXPECT_EQ(comparison.Figures[0].Name, "Schreiben");
    EXPECT_EQ(comparison.Figures[1].Name, "Lesen");
  }
}

TEST(Comparison, NamesTheDriveByModelElseDeviceElseFileSystem) {
  struct Case {
    const char* drive;
    const char* name;
  };
  const Case cases[] = {
      {R"({"model":"Samsung SSD 870","device":"/dev/sda1"})", "Samsung SSD 870 (/dev/sda1)"},
      {R"({"model":null,"device":"/dev/loop3"})", "/dev/loop3"},
      {R"({"model":null,"device":null})", "ext4, kein Datenträger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    // The ext4 of the last case comes from the file_system that Record writes.
    EXPECT_EQ(DriveName(Record(R"({"device":null})", c.drive)), c.name);
  }
}

}  // namespace
}  // namespace durchsatz::history
