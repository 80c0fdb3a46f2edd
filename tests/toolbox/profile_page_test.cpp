/*
 * Runs a ProfilePage against a recording view instead of a window. Each test puts texts, choices
 * and ticks into the view, calls the page's handler as a click would, and reads back the table,
 * result lines, progress and enabled controls the page left there. StartAllClicked and
 * RowStartClicked return only when the run is over, so a test that must look or act in between
 * does so from the view's hooks. Runs are real: they write a test file to a small tmpfs or a
 * slowed medium, and most of the tests then check that the file is gone. Expected refusals are
 * largely cut from the command line parser's own errors, so both wordings have to change together.
 */
#include "toolbox/profile_page.h"
#include "toolbox/compare_page_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/plan/options.h"
#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/toolbox/recording_profile_view.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;
using C = ProfileControl;

constexpr std::size_t kReadMib = 1;  // the table's columns: the name, then four per transfer
// Column 0 is the name and the Lesen columns take 1 to 4, so Schreiben begins at 5.
// PresetsFillTheRows checks both indices against the header's texts.
constexpr std::size_t kWriteMib = 5;

// The last line gets its line break too, which the comparison with the copied text relies on. A
// search in the joined text can also span two neighbouring lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// "1.234,5" as the table writes it.
double CellNumber(std::string text) {
  // The thousands dots must go before the comma becomes a dot, or the decimal point would be
  // erased with them: "1.234,5" becomes "1234,5" and then "1234.5".
  std::erase(text, '.');
  std::replace(text.begin(), text.end(), ',', '.');
  // stod throws on text that does not begin with a number, so a cell still holding "–" or "…"
  // fails the test here and does not count as 0.
  return std::stod(text);
}

// Leaves out the Running mark, so two rows compare equal when they show the same texts.
std::vector<std::string> Texts(const std::vector<ProfileCell>& cells) {
  std::vector<std::string> texts;
  for (const ProfileCell& cell : cells) texts.push_back(cell.Text);
  return texts;
}

// Takes the words by value because argv needs writable characters. The pointers stay good through
// the call, as the vector is not changed once they are taken. The first entry stands for the
// program's name, as in main.
std::string UsageError(std::vector<std::string> words) {
  std::vector<char*> argv{const_cast<char*>("durchsatz-cli")};
  for (std::string& word : words) argv.push_back(word.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data()).Error;
}

class ProfilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page and its view refer to each other: the page gets the view when it is built, the view
    // gets the page only here, before Open fills it. Every test therefore starts with the page
    // already open.
    view_.page = &page_;
    page_.Open();
  }
  // A short run: 64 MByte, one pass, one second a phase.
  void Short(const std::string& path, bool direct = true) {
    // Overwrites the path, the four number fields and Direct, so a test that wants another value
    // in one of them must set it after this call. Preset, transfers, own rows and the mixed row
    // keep what they had.
    view_.testFile = path;
    view_.SetText(C::TestSize, "64");
    view_.SetText(C::Passes, "1");
    view_.SetText(C::Seconds, "1");
    view_.SetText(C::Pause, "1");
    view_.SetChecked(C::Direct, direct);
    page_.DirectToggled();
  }
  // Reads the table the view was given, not the page's own, so a change the page has not passed on
  // to the view shows up as a difference.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : view_.table.Rows) names.push_back(row.front().Text);
    return names;
  }

  // Must stay before page_, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the view outlives the page.
  testing::RecordingProfileView view_;
  ProfilePage page_{view_};
};

TEST(ProfilePageControls, EveryOperatedControlHasItsOwnAccessKeyBesideTheTabs) {
  // Starts with the keys of the three tabs, so a control that claims f, e or v fails just like two
  // controls that share a key.
  std::map<char, std::string> owner{
      {'f', kProfileTabLabel}, {'e', kTestTabKeyedLabel}, {'v', kCompareTabKeyedLabel}};
  for (const ProfileControlEntry& entry : ProfileControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    std::string keyed = entry.KeyedLabel;
    // Takes out the first mark only; a second one would stay in the text and make the comparison
    // with the plain label fail.
    if (const auto mark = keyed.find('&'); mark != std::string::npos) keyed.erase(mark, 1);
    EXPECT_EQ(keyed, entry.Label);
    EXPECT_EQ(entry.Description[std::string_view(entry.Description).size() - 1], '.');
    // Controls outside the tab order and lists of lines need no access key; their labels and
    // descriptions have been checked by now.
    if (!entry.TabStop || entry.Kind == ControlKind::Lines) continue;
    const char key = AccessKey(entry);
    ASSERT_NE(key, 0);
    // emplace leaves an existing entry alone and returns it, so on a clash the message can name
    // the control that had the key first.
    const auto [taken, fresh] = owner.emplace(key, entry.AccessibleName);
    EXPECT_TRUE(fresh) << "'" << key << "' also opens " << taken->second;
  }
}

TEST_F(ProfilePageTest, PresetsFillTheRows) {
  struct Case {
    int preset;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"}},
      {1, {"SEQ1M Q8T1", "SEQ128K Q32T1", "RND4K Q32T16", "RND4K Q1T1"}},
      {2, {"SEQ1M Q1T1", "RND4K Q1T1"}},
  };
  EXPECT_EQ(Names(), cases[0].names) << "Standard when the page opens";
  // The positions matter beyond this test: others choose 2 for "Alltag" and 3 for "Eigene Zeilen"
  // by number.
  ASSERT_EQ(view_.choices[C::Preset],
            (std::vector<std::string>{"Standard", "NVMe", "Alltag", "Eigene Zeilen"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    view_.chosen[C::Preset] = c.preset;
    page_.PresetChosen(c.preset);
    EXPECT_EQ(Names(), c.names);
    for (const auto& row : view_.table.Rows) {
      // Stops the test on a row of another length than the header, since cells are found by the
      // header's column numbers.
      ASSERT_EQ(row.size(), view_.table.Header.size());
      for (std::size_t cell = 1; cell < row.size(); ++cell) EXPECT_EQ(row[cell].Text, "–");
    }
  }
  EXPECT_EQ(view_.table.Header[kReadMib], "Lesen MiB/s");
  EXPECT_EQ(view_.table.Header[kWriteMib], "Schreiben MiB/s");
  EXPECT_EQ(view_.table.Header.back(), "Schreiben p99 µs");
}

TEST_F(ProfilePageTest, BadFieldsAreRefusedInTheCommandLinesWords) {
  testing::TempFolder folder;
  const std::string seconds = UsageError({"--seconds", "0", "x"});
  ASSERT_TRUE(seconds.starts_with("Die Option „--seconds“ erwartet Sekunden")) << seconds;
  // Swaps the option's name for the field's and keeps the parser's sentence from " erwartet" on,
  // with its leading space. The check above makes sure that the word is there to be found.
  const std::string secondsInField = "„Sekunden“" + seconds.substr(seconds.find(" erwartet"));
  const std::string runs = UsageError({"--profile", "--runs", "10", "x"});
  const std::string runsCut = "„--runs“ erwartet mit „--profile“";
  ASSERT_TRUE(runs.starts_with(runsCut)) << runs;
  // The cut also drops "mit „--profile“", which means nothing beside a field. Sizes count bytes,
  // and since the same prefix was just found in the error, the quotation marks of several bytes do
  // not shift the cut.
  const std::string passesInField = "„Durchgänge“ erwartet" + runs.substr(runsCut.size());
  struct Case {
    C field;
    std::string text;
    std::string refusal;
  };
  // The limits are tried from just outside: 63 and 65537 for a range of 64 to 65536, 0 and 10 for
  // the passes. The last of these expects the command line's refusal for --runs together with
  // --profile.
  const Case cases[] = {
      {C::TestSize, "63", "„Testgröße“ erwartet eine Anzahl von 64 bis 65536, nicht „63“."},
      {C::TestSize, "", "„Testgröße“ erwartet eine Anzahl von 64 bis 65536, nicht „“."},
      {C::TestSize, "65537", "„Testgröße“ erwartet eine Anzahl von 64 bis 65536, nicht „65537“."},
      {C::Passes, "0", "„Durchgänge“ erwartet eine Anzahl von 1 bis 9, nicht „0“."},
      {C::Passes, "10", passesInField},
      {C::Seconds, "0", secondsInField},
      {C::Seconds, "fünf", "„Sekunden“ erwartet Sekunden von 0,1 bis 3600, nicht „fünf“."},
      {C::Pause, "61", "„Pause“ erwartet Sekunden von 0 bis 60, nicht „61“."},
      {C::Pause, "-0,5", "„Pause“ erwartet Sekunden von 0 bis 60, nicht „-0,5“."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts good values back into all fields, so that the one set next is the only bad one and its
    // refusal the only line.
    Short(folder / "test.dat");
    view_.SetText(c.field, c.text);
    page_.StartAllClicked();
    EXPECT_EQ(view_.results, std::vector<std::string>{c.refusal});
    EXPECT_EQ(view_.runs, 0);
  }
  // With all fields good, a folder given as the test file must be refused as well. That the folder
  // is still empty afterwards holds for the cases above too, which named a file in it.
  Short(folder.Path().string());
  page_.StartAllClicked();
  ASSERT_EQ(view_.results.size(), 1u);
  EXPECT_NE(view_.results[0].find("Ordner"), std::string::npos) << view_.results[0];
  EXPECT_EQ(view_.runs, 0);
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// The command line's usage error for `words`, said of the field `field` instead of `option`.
std::string InFieldsWords(std::vector<std::string> words, const std::string& option,
                          const std::string& field) {
  // For "--queue" and "Anfragen", "Die Option „--queue“" is replaced by "„Anfragen“" and the rest
  // of the error is kept as the parser wrote it.
  const std::string error = UsageError(std::move(words));
  const std::string named = "Die Option „" + option + "“";
  EXPECT_TRUE(error.starts_with(named)) << error;
  return "„" + field + "“" + error.substr(named.size());
}

TEST_F(ProfilePageTest, RowsSetByHandAreRefusedInTheCommandLinesWords) {
  testing::TempFolder folder;
  // This error is about a product and does not begin with "Die Option", so it cannot go through
  // InFieldsWords. 64 MByte times 256 requests is 16384 MByte with one thread, the same as the row
  // "SEQ64M Q256T1" below.
  const std::string buffers = UsageError({"--block", "64M", "--queue", "256", "x"});
  const std::string buffersCut = "--threads × --queue × --block";
  ASSERT_TRUE(buffers.starts_with(buffersCut)) << buffers;
  struct Case {
    std::string rows;
    std::string share;  // of the mixed row; empty: none
    std::string refusal;
  };
  // In the first case the good row stands before the bad one: the refusal has to name the row at
  // fault, not simply the first.
  const Case cases[] = {
      {"SEQ1M Q8T1, SEQ1000B Q1T1", "",
       "Zeile „SEQ1000B Q1T1“: " + InFieldsWords({"--block", "1000", "x"}, "--block", "Block")},
      {"SEQ1M Q300T1", "",
       "Zeile „SEQ1M Q300T1“: " + InFieldsWords({"--queue", "300", "x"}, "--queue", "Anfragen")},
      {"RND4K Q1T65", "",
       "Zeile „RND4K Q1T65“: " + InFieldsWords({"--threads", "65", "x"}, "--threads", "Threads")},
      {"SEQ64M Q256T1", "",
       "Zeile „SEQ64M Q256T1“: Threads × Anfragen × Block" + buffers.substr(buffersCut.size())},
      {"SEQ1M, RND4K Q1T1", "",
       "„Eigene Zeilen“ erwartet Zeilen wie „SEQ1M Q8T1“ oder „RND4K Q32T1“, durch Kommas "
       "getrennt, nicht „SEQ1M“."},
      {"", "",
       "„Eigene Zeilen“ erwartet Zeilen wie „SEQ1M Q8T1“ oder „RND4K Q32T1“, durch Kommas "
       "getrennt, nicht „“."},
      {"RND4K Q1T1, RND4K Q1T1, RND4K Q1T1, RND4K Q1T1, RND4K Q1T1, RND4K Q1T1, RND4K Q1T1, "
       "RND4K Q1T1, RND4K Q1T1",
       "", "„Eigene Zeilen“ erwartet 1 bis 8 Zeilen, nicht 9."},
      {"RND4K Q1T1", "101", InFieldsWords({"--mix", "101", "x"}, "--mix", "Leseanteil")},
  };
  view_.chosen[C::Preset] = 3;
  page_.PresetChosen(3);
  EXPECT_TRUE(view_.enabled[C::OwnRows]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows + " · " + c.share);
    Short(folder / "test.dat");
    view_.SetText(C::OwnRows, c.rows);
    // Set in every case, so the mixed row is on only where a share is given and cannot add a
    // refusal of its own to the others.
    view_.SetChecked(C::Mixed, !c.share.empty());
    view_.SetText(C::MixShare, c.share);
    page_.RowsEdited();
    page_.StartAllClicked();
    EXPECT_EQ(view_.results, std::vector<std::string>{c.refusal});
    EXPECT_EQ(view_.runs, 0);
  }
  EXPECT_TRUE(fs::is_empty(folder.Path()));
  view_.chosen[C::Preset] = 0;
  page_.PresetChosen(0);
  EXPECT_FALSE(view_.enabled[C::OwnRows]) << "only for the rows set by hand";
}

// Rows set by hand are measured as they are named, and the mixed row measures the last of them
// with reads and writes at once, its reads the larger share; reading only leaves the other
// rows' Schreiben columns empty, not the mixed row's.
TEST_F(ProfilePageTest, RowsSetByHandAndTheMixedRowAreMeasured) {
  // Large enough for the 64 MByte test file; the tests that want a failure take 16 MByte instead.
  testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Short(tmpfs / "profil.dat");
  view_.chosen[C::Preset] = 3;
  page_.PresetChosen(3);
  // The first row is typed in small letters on purpose: the table must show it as "SEQ1M Q2T1".
  view_.SetText(C::OwnRows, "seq1m q2t1, RND8K Q4T2");
  view_.SetChecked(C::Mixed, true);
  view_.SetText(C::MixShare, "80");
  page_.RowsEdited();
  const std::vector<std::string> names{"SEQ1M Q2T1", "RND8K Q4T2", "RND8K Q4T2 Mix 80 %"};
  ASSERT_EQ(Names(), names);
  // The digit after the mark is the row's place in the table, so the mixed row, added after the
  // two typed ones, gets 3.
  EXPECT_EQ(view_.rowStarts.back(), "&3 RND8K Q4T2 Mix 80 % starten");
  view_.chosen[C::Transfers] = 1;
  page_.StartAllClicked();
  const std::string results = Joined(view_.results);
  ASSERT_EQ(view_.Text(C::Progress), "Fertig.") << results;
  ASSERT_EQ(Names(), names);
  const auto& rows = view_.table.Rows;
  for (std::size_t row = 0; row < 2; ++row) {
    EXPECT_GT(CellNumber(rows[row][kReadMib].Text), 0) << names[row];
    EXPECT_EQ(rows[row][kWriteMib].Text, "–") << names[row];
  }
  const double reads = CellNumber(rows[2][kReadMib].Text);
  const double writes = CellNumber(rows[2][kWriteMib].Text);
  EXPECT_GT(writes, 0) << results;
  // A share of 80 % means about four reads for each write. Asking for more than twice as many
  // leaves room for the scatter of a short run and still fails if the shares were equal or
  // swapped.
  EXPECT_GT(reads, 2 * writes) << results;
  EXPECT_NE(results.find("Eigene Zeilen, Testdatei 64 MByte, je Phase 1 s, 1 Durchgang, Direkt, "
                         "nur Lesen."),
            std::string::npos)
      << results;
  EXPECT_NE(results.find("RND8K Q4T2 Mix 80 %: Lese- und Schreibanfragen zugleich, 80 % davon "
                         "Lesen"),
            std::string::npos)
      << results;
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
}

TEST_F(ProfilePageTest, ShortRunOnATmpfsFillsEveryRowAndCopiesItsText) {
  testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Short(tmpfs / "profil.dat");
  page_.StartAllClicked();
  ASSERT_EQ(view_.runs, 1);
  const std::string results = Joined(view_.results);
  ASSERT_EQ(view_.table.Rows.size(), 4u) << results;
  for (const auto& row : view_.table.Rows) {
    SCOPED_TRACE(row.front().Text);
    EXPECT_NE(results.find(row.front().Text), std::string::npos) << results;
    for (std::size_t cell = 1; cell < row.size(); ++cell) {
      EXPECT_GT(CellNumber(row[cell].Text), 0) << view_.table.Header[cell];
      EXPECT_FALSE(row[cell].Running);
      EXPECT_NE(results.find(row[cell].Text), std::string::npos);
    }
  }
  EXPECT_NE(results.find("tmpfs"), std::string::npos) << results;
  // The pause of 1 s that Short sets is not named in this line, whereas PauseComesBetweenThePhases
  // expects pauses of 0,2 s and 0 s to be.
  EXPECT_NE(
      results.find(
          "Voreinstellung „Standard“, Testdatei 64 MByte, je Phase 1 s, 1 Durchgang, Direkt."),
      std::string::npos)
      << results;
  EXPECT_EQ(view_.Text(C::Progress), "Fertig.");
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  // The focus goes to Stop when the run begins and back to the start button when it ends, and
  // nowhere else in between.
  EXPECT_EQ(view_.focused, (std::vector<C>{C::Stop, C::StartAll}));
  ASSERT_TRUE(view_.enabled[C::Copy]);
  page_.CopyClicked();
  EXPECT_EQ(view_.copied, results);
}

// On a medium that takes one kind of request slowly, that kind's columns must be the slower in
// every row; a run of reads only leaves the Schreiben columns empty.
TEST_F(ProfilePageTest, ColumnsHoldWhatWasMeasured) {
  using S = testing::SlowRequests;
  struct Case {
    S slow;
    int transfers;
    bool reads, writes;
  };
  const Case cases[] = {
      {S::Writes, 0, true, true}, {S::Reads, 0, true, true}, {S::Writes, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slow == S::Writes ? "writes slowed, " : "reads slowed, ") +
                 kTransferChoices[c.transfers]);
    testing::LopsidedMedium medium(c.slow, 20000);
    ASSERT_EQ(medium.Error(), "");
    Short(medium / "profil.dat");
    view_.chosen[C::Transfers] = c.transfers;
    page_.StartAllClicked();
    const std::string results = Joined(view_.results);
    ASSERT_EQ(view_.Text(C::Progress), "Fertig.") << results;
    ASSERT_EQ(view_.table.Rows.size(), 4u) << results;
    for (const auto& row : view_.table.Rows) {
      SCOPED_TRACE(row.front().Text);
      const std::string& read = row[kReadMib].Text;
      const std::string& write = row[kWriteMib].Text;
      // Compares two truths, so a column that stayed empty fails as much as one that was filled
      // although its transfer was not asked for.
      ASSERT_EQ(read != "–", c.reads) << results;
      ASSERT_EQ(write != "–", c.writes) << results;
      // With one kind of transfer there is nothing to compare the slowed one with.
      if (!c.reads || !c.writes) continue;
      const double slow = CellNumber(c.slow == S::Writes ? write : read);
      const double fast = CellNumber(c.slow == S::Writes ? read : write);
      EXPECT_GT(fast, 2 * slow) << results;
    }
    EXPECT_FALSE(fs::exists(medium / "profil.dat"));
  }
}

// The running phase's cells are marked until it is measured; a stop in the next one ends the
// profile there and removes the file.
TEST_F(ProfilePageTest, RunningCellIsMarkedAndStopMidProfileRemovesTheFile) {
  testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Short(tmpfs / "profil.dat");
  bool running = false;
  std::vector<std::pair<std::size_t, std::size_t>> marked;  // row and column, as measured
  std::string markedText;
  // Runs inside StartAllClicked, and the first phase's cells are expected to be still marked at
  // this moment. It reads the page's own table and keeps copies, since the marks are gone by the
  // time the run returns.
  view_.onMeasured = [&](int slot) {
    if (slot != 0) return;
    const auto& rows = page_.Table().Rows;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (std::size_t cell = 0; cell < rows[row].size(); ++cell) {
        if (rows[row][cell].Running) marked.push_back({row, cell});
      }
    }
    markedText = rows[0][kReadMib].Text;
  };
  view_.onPhaseStarted = [&](int slot) {
    if (slot != 1) return;
    running = fs::exists(tmpfs / "profil.dat");
    // Stops from within the run, as the second phase begins: the first row's reads are then
    // measured and the second row's are not.
    page_.StopClicked();
  };
  page_.StartAllClicked();
  EXPECT_TRUE(running) << "the file was there while the profile ran";
  // Row 0, columns 1 to 4: the four Lesen cells together, with the Schreiben cells of the same row
  // unmarked.
  const std::vector<std::pair<std::size_t, std::size_t>> firstRead{{0, 1}, {0, 2}, {0, 3}, {0, 4}};
  EXPECT_EQ(marked, firstRead);
  EXPECT_EQ(markedText, "…");
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  EXPECT_EQ(view_.Text(C::Progress), "Abgebrochen.");
  const auto& rows = view_.table.Rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[0][kReadMib].Text, "–") << "the first phase was measured";
  EXPECT_EQ(rows[1][kReadMib].Text, "–") << "the stopped one was not";
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen.\nDie angelegte Testdatei wurde wieder gelöscht."),
            std::string::npos)
      << results;
  EXPECT_TRUE(view_.enabled[C::StartAll]);
}

// A row's own start measures that row alone: the cells of the row measured before stay as they
// were, the file goes when the row is done, and the text says which row the run measured.
TEST_F(ProfilePageTest, RowStartFillsOnlyItsRow) {
  testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  view_.chosen[C::Preset] = 2;
  page_.PresetChosen(2);
  ASSERT_EQ(view_.rowStarts,
            (std::vector<std::string>{"&1 SEQ1M Q1T1 starten", "&2 RND4K Q1T1 starten"}));
  Short(tmpfs / "profil.dat");
  std::vector<std::size_t> runningRows;
  // Notes each row with a marked cell whenever a phase has been measured. One pass has a read and
  // a write phase, so two starts must give 0, 0, 1, 1; a mark in the other row would add an entry.
  view_.onMeasured = [&](int) {
    const auto& rows = page_.Table().Rows;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (std::any_of(rows[row].begin(), rows[row].end(),
                      [](const ProfileCell& cell) { return cell.Running; })) {
        runningRows.push_back(row);
      }
    }
  };
  page_.RowStartClicked(0);
  ASSERT_EQ(view_.Text(C::Progress), "Fertig.") << Joined(view_.results);
  // A copy, because the second start updates the view's table and the first row has to be compared
  // with what it showed before.
  const std::vector<std::string> first = Texts(view_.table.Rows[0]);
  page_.RowStartClicked(1);
  ASSERT_EQ(view_.Text(C::Progress), "Fertig.") << Joined(view_.results);
  EXPECT_EQ(runningRows, (std::vector<std::size_t>{0, 0, 1, 1}));
  const auto& rows = view_.table.Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Texts(rows[0]), first);
  for (std::size_t cell = 1; cell < rows[1].size(); ++cell) {
    EXPECT_GT(CellNumber(rows[1][cell].Text), 0) << view_.table.Header[cell];
    EXPECT_GT(CellNumber(first[cell]), 0) << view_.table.Header[cell];
  }
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("1 Durchgang, Direkt, nur RND4K Q1T1."), std::string::npos) << results;
  EXPECT_EQ(view_.runs, 2);
}

// The pause stands between every two phases, and none is taken where it is 0.
TEST_F(ProfilePageTest, PauseComesBetweenThePhases) {
  testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  struct Case {
    std::string pause;
    int pauses;
    std::string settings;
  };
  const Case cases[] = {
      {"0,2", 2, "je Phase 1 s, Pause 0,2 s, 1 Durchgang"},
      {"0", 0, "je Phase 1 s, Pause 0 s, 1 Durchgang"},
  };
  view_.chosen[C::Preset] = 2;
  page_.PresetChosen(2);
  // Three phases have two gaps between them, hence two pauses expected: none before the first
  // phase and none after the last.
  view_.SetChecked(C::Mixed, true);  // three phases: two rows' reads and the mixed row
  page_.RowsEdited();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    Short(tmpfs / "profil.dat");
    view_.chosen[C::Transfers] = 1;
    view_.SetText(C::Pause, c.pause);
    // The view keeps counting over several runs, so each case starts again from 0.
    view_.pauses = 0;
    page_.StartAllClicked();
    const std::string results = Joined(view_.results);
    ASSERT_EQ(view_.Text(C::Progress), "Fertig.") << results;
    EXPECT_EQ(view_.pauses, c.pauses);
    EXPECT_NE(results.find(c.settings), std::string::npos) << results;
    EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  }
}

// The drive line names the model where the system names one, and the device alone where not,
// as for memory.
TEST_F(ProfilePageTest, DriveLineNamesTheModel) {
  testing::Tmpfs tmpfs("16m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  struct Case {
    std::optional<std::string> model;  // none: the system's own answer
    std::string ending;
  };
  const Case cases[] = {
      {"WD_BLACK SN850X 1000GB", " · Gerät tmpfs · Modell WD_BLACK SN850X 1000GB"},
      {std::nullopt, " · Gerät tmpfs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model.value_or("tmpfs"));
    // Drops the drive of the case before, so the case without a model gets the system's own
    // answer. Its line must end right after "tmpfs", which also rules out an empty "Modell".
    view_.drive.reset();
    if (c.model) {
      os::DriveIdentity drive;
      drive.Model = *c.model;
      view_.drive = drive;
    }
    Short(tmpfs / "profil.dat");
    page_.StartAllClicked();  // fails on the full medium at once, with the drive named
    ASSERT_FALSE(view_.results.empty());
    EXPECT_TRUE(view_.results[0].starts_with("Laufwerk: ")) << view_.results[0];
    EXPECT_TRUE(view_.results[0].ends_with(c.ending)) << view_.results[0];
    page_.CopyClicked();
    EXPECT_TRUE(view_.copied.starts_with(view_.results[0] + "\n"));
  }
}

TEST_F(ProfilePageTest, FullMediumShowsTheFailure) {
  testing::Tmpfs tmpfs("16m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Short(tmpfs / "profil.dat");
  page_.StartAllClicked();
  const std::string results = Joined(view_.results);
  // The slash binds before the plus: it joins the folder and the name into a string, to which the
  // colon is added. The failure must therefore name the file by its full path.
  EXPECT_NE(results.find(tmpfs / "profil.dat" + ": "), std::string::npos) << results;
  EXPECT_NE(results.find("Die angelegte Testdatei wurde wieder gelöscht."), std::string::npos)
      << results;
  EXPECT_EQ(view_.Text(C::Progress), "Fehlgeschlagen.");
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  EXPECT_TRUE(view_.enabled[C::StartAll]);
}

// The picture holds the lines that "Kopieren" copies; the file appears whole or not at all, and
// a path it cannot take is said in the words of the window's other saved files.
TEST_F(ProfilePageTest, PictureHoldsTheTextAndGoesWhereItWasAsked) {
  testing::Tmpfs tmpfs("16m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  testing::TempFolder folder;
  Short(tmpfs / "profil.dat");
  page_.SavePictureClicked();
  EXPECT_TRUE(view_.pictures.empty()) << "nothing measured yet";
  page_.StartAllClicked();  // fails on the full medium at once, but has a table to show
  ASSERT_TRUE(view_.enabled[C::SavePicture]);
  // Kept as a copy, since saving a picture adds its outcome to the view's lines.
  const std::vector<std::string> shown = view_.results;
  struct Case {
    std::optional<std::string> path;
    std::string contents;  // "" where no file is made
    std::string lastLine;
    bool encodes = true;
  };
  const std::string missing = folder / "fehlt/profil.png";
  const std::string unencoded = folder / "kaputt.png";
  // In order: no path chosen, which must add no line; a file that is written; a folder that does
  // not exist; and a picture that cannot be made. For the missing folder only the beginning of the
  // message is compared.
  const Case cases[] = {
      {std::nullopt, "", shown.back()},
      {folder / "profil.png", "PNG " + std::to_string(shown.size()),
       "Gespeichert: " + folder / "profil.png"},
      {missing, "", "Die Datei „" + missing + "“ lässt sich nicht anlegen"},
      {unencoded, "",
       "Die Datei „" + unencoded +
           "“ ließ sich nicht schreiben: Das Bild ließ sich nicht erzeugen.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.value_or("abgebrochen"));
    view_.pictureFails = !c.encodes;
    view_.pictures.clear();
    // Removes the line the case before may have added, so the last line can only come from this
    // case.
    view_.results = shown;
    view_.picturePath = c.path;
    page_.SavePictureClicked();
    EXPECT_TRUE(view_.results.back().starts_with(c.lastLine)) << view_.results.back();
    if (c.contents.empty()) {
      // Without a path there is no file to look for; with one, a failed save must not leave even
      // an empty file.
      EXPECT_FALSE(c.path && fs::exists(*c.path));
      continue;
    }
    ASSERT_EQ(view_.pictures.size(), 1u);
    EXPECT_EQ(view_.pictures[0], shown);
    std::ifstream file(*c.path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), c.contents);
  }
}

}  // namespace
}  // namespace durchsatz::toolbox
