/*
 * Checks the command line from both sides: what a call takes or answers with an error, and the
 * help text that describes it. Parse feeds words to ParseOptions as main would, and the tests
 * compare the resulting plan or its error text. One test takes its limits from the option table
 * and holds both parser and help to them. The last ones check the layout of the help and try the
 * wrapping alone on short paragraphs.
 */
#include "session/plan/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "session/plan/option_table.h"
#include "session/plan/text_wrap.h"

namespace durchsatz {
namespace {

// Returns the whole result and checks nothing, as many cases expect an error. The program's name
// must go in before the pointers are taken, since an insert can move the strings; argc counts that
// name but not the closing null.
CommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "durchsatz-cli");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(words.size()), argv.data());
}

// What a valued option leaves behind, in one line to compare.
std::string Taken(const CommandLine& call) {
  const TestPlan& o = call.Plan;
  std::ostringstream taken;
  // Blanks part the fields, and the error comes last because it holds blanks itself.
  taken << o.Runs << ' ' << o.RunsGiven << ' ' << o.QueueDepth << ' ' << o.RandomData << ' '
        << o.ZeroDataAsked << ' ' << o.TracePath << ' ' << o.PlotPath << ' ' << o.IntervalSeconds
        << ' ' << o.IntervalGiven << ' ' << call.Error;
  return taken.str();
}

// Each valued option reads "--x V" and "--x=V" alike, also where the value begins with "-"
// or "=" or is wrong.
TEST(Options, ValueInTheNextWordOrAfterTheEqualsSignAlike) {
  struct Case {
    const char* option;
    const char* value;
  };
  const Case cases[] = {
      {"--runs", "3"},        {"--runs", "0"},       {"--runs", "-4"},        {"--queue", "256"},
      {"--queue", "257"},     {"--queue", "acht"},   {"--data", "random"},    {"--data", "zero"},
      {"--data", "rot"},      {"--trace", "a.csv"},  {"--trace", "-a=b.csv"}, {"--plot", "b.svg"},
      {"--interval", "0,25"}, {"--interval", "1.5"}, {"--interval", "0,01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const CommandLine apart = Parse({c.option, c.value, "t.dat"});
    // For "--trace" and "-a=b.csv" this builds "--trace=-a=b.csv", which reads the same only if
    // the word is split at its first "=" and the second stays in the value.
    const CommandLine joined = Parse({std::string(c.option) + "=" + c.value, "t.dat"});
    EXPECT_EQ(Taken(apart), Taken(joined));
    // Without this, an option ignored in both forms would pass. Flags such as RunsGiven and
    // ZeroDataAsked are part of the text because they can tell a value that was given from an
    // equal default.
    EXPECT_NE(Taken(apart), Taken(Parse({"t.dat"})));
  }
}

TEST(Options, TakesWhatEachOptionSays) {
  const CommandLine call =
      Parse({"--sync", "--direct", "--runs", "7", "--queue=32", "--verify", "--json", "--overwrite",
             "--trace", "v.csv", "--interval=0,05", "--plot", "b.svg", "t.dat", "12"});
  EXPECT_EQ(call.Error, "");
  const TestPlan& o = call.Plan;
  // No "--data" is among the words: RandomData is on because "--verify" checks random data.
  EXPECT_TRUE(o.Sync && o.Direct && o.Verify && o.RandomData && o.Json && o.Overwrite);
  EXPECT_TRUE(o.RunsGiven && o.IntervalGiven);
  EXPECT_EQ(o.Runs, 7);
  EXPECT_EQ(o.QueueDepth, 32);
  EXPECT_EQ(o.TracePath, "v.csv");
  EXPECT_EQ(o.PlotPath, "b.svg");
  // The call writes the number with a decimal comma, and 0,05 is also the lowest interval taken.
  EXPECT_DOUBLE_EQ(o.IntervalSeconds, 0.05);
  EXPECT_EQ(o.Path, "t.dat");
  EXPECT_EQ(o.Size, 12);
  // These calls name no file; help and version are recognised without one.
  EXPECT_TRUE(Parse({"-h"}).Help && Parse({"--help"}).Help);
  EXPECT_TRUE(Parse({"-V"}).Version && Parse({"--version"}).Version);
}

// One German sentence naming the option and what it expects; the first mistake is the one
// reported.
TEST(Options, UsageErrors) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // An option without a value gets the short sentence, and an empty value as in "--trace=" counts
  // as none. A wrong value is quoted back in the longer sentence.
  const Case cases[] = {
      {{"t.dat", "--runs"}, "Die Option „--runs“ erwartet eine Anzahl."},
      {{"--runs=10001", "t.dat"},
       "Die Option „--runs“ erwartet eine Anzahl von 1 bis 10000, nicht „10001“."},
      {{"--runs", "2x", "t.dat"},
       "Die Option „--runs“ erwartet eine Anzahl von 1 bis 10000, nicht „2x“."},
      {{"--queue", "0", "t.dat"},
       "Die Option „--queue“ erwartet eine Anzahl von 1 bis 256, nicht „0“."},
      {{"t.dat", "--queue"}, "Die Option „--queue“ erwartet eine Anzahl."},
      {{"--interval", "0,01", "t.dat"},
       "Die Option „--interval“ erwartet Sekunden von 0,05 bis 3600, nicht „0,01“."},
      {{"--interval=nan", "t.dat"},
       "Die Option „--interval“ erwartet Sekunden von 0,05 bis 3600, nicht „nan“."},
      {{"t.dat", "--interval"}, "Die Option „--interval“ erwartet Sekunden."},
      {{"--data", "rot", "t.dat"},
       "Die Option „--data“ erwartet „zero“ oder „random“, nicht „rot“."},
      {{"t.dat", "--data"}, "Die Option „--data“ erwartet „zero“ oder „random“."},
      {{"--trace=", "t.dat"}, "Die Option „--trace“ erwartet einen Dateinamen."},
      {{"t.dat", "--plot"}, "Die Option „--plot“ erwartet einen Dateinamen."},
      {{"--sync=ja", "t.dat"}, "Unbekannte Option „--sync=ja“."},
      {{"--queues", "2", "t.dat"}, "Unbekannte Option „--queues“."},
      {{"--runs", "0", "--queue", "0", "t.dat"},
       "Die Option „--runs“ erwartet eine Anzahl von 1 bis 10000, nicht „0“."},
      {{"--verify", "--data", "zero", "t.dat"},
       "„--verify“ prüft Zufallsdaten und verträgt sich nicht mit „--data zero“."},
      {{"--trace", "a", "--plot=a", "t.dat"}, "„--trace“ und „--plot“ nennen dieselbe Datei „a“."},
  };
  for (const Case& c : cases) {
    // Reads two words unchecked, so a row needs at least two.
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    EXPECT_EQ(Parse(c.words).Error, c.error);
  }
}

// The help as one line: its paragraphs break wherever the console ends.
std::string Unwrapped(const std::string& text) {
  std::istringstream words(text);
  std::string joined;
  // The extraction skips each run of blanks and line breaks, so indents vanish too and a phrase
  // wrapped over two lines is found as one.
  for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::string Count(int number) { return std::to_string(number); }

// A limit of the table is what the call takes and what its help says, so that a limit changed
// in one place changes both.
TEST(Options, EachLimitIsTakenAndToldAsTheTableSays) {
  struct Case {
    const char* option;
    // Values as typed in a call. Whole numbers step over a limit by one, while seconds are doubled
    // or halved; halving leaves the range only as long as the least value is above zero.
    std::string most, aboveMost, belowLeast;
    std::string helpSays;
  };
  // The same text serves as input and as wording of the help, so "--block" must accept a size in
  // the form BytesText writes it.
  const auto block = [](std::int64_t bytes) { return BytesText(static_cast<double>(bytes)); };
  const Case cases[] = {
      {"--runs", Count(kRunsLimit.Most), Count(kRunsLimit.Most + 1), Count(kRunsLimit.Least - 1),
       "(" + RangeText(kRunsLimit) + ")"},
      {"--queue", Count(kQueueLimit.Most), Count(kQueueLimit.Most + 1),
       Count(kQueueLimit.Least - 1),
       "(" + RangeText(kQueueLimit) + ", Vorgabe " + Count(kQueueLimit.Default) + ")"},
      {"--threads", Count(kThreadsLimit.Most), Count(kThreadsLimit.Most + 1),
       Count(kThreadsLimit.Least - 1), "(" + RangeText(kThreadsLimit) + ")"},
      {"--mix", Count(kMixLimit.Most), Count(kMixLimit.Most + 1), Count(kMixLimit.Least - 1),
       "(" + RangeText(kMixLimit) + ")"},
      {"--seconds", GermanNumber(kSecondsLimit.Most), GermanNumber(kSecondsLimit.Most * 2),
       GermanNumber(kSecondsLimit.Least / 2), "(" + RangeText(kSecondsLimit) + ")"},
      {"--interval", GermanNumber(kIntervalLimit.Most), GermanNumber(kIntervalLimit.Most * 2),
       GermanNumber(kIntervalLimit.Least / 2),
       RangeText(kIntervalLimit) + "; die Vorgabe ist " + GermanNumber(kIntervalLimit.Default)},
      {"--block", block(kBlockLimit.Most), std::to_string(kBlockLimit.Most + 512),
       std::to_string(kBlockLimit.Least / 2),
       block(kBlockLimit.Least) + " bis " + block(kBlockLimit.Most)},
  };
  const std::string help = Unwrapped(HelpText());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(Parse({c.option, c.most, "t.dat"}).Error, "");
    EXPECT_NE(Parse({c.option, c.aboveMost, "t.dat"}).Error, "");
    EXPECT_NE(Parse({c.option, c.belowLeast, "t.dat"}).Error, "");
    // The blank after the name keeps a longer option with the same beginning from matching. The
    // range is then searched from here on, so one that stands earlier in the help does not count.
    const std::size_t named = help.find(std::string(c.option) + " ");
    ASSERT_NE(named, std::string::npos);
    EXPECT_NE(help.find(c.helpSays, named), std::string::npos) << help.substr(named, 200);
  }
}

// Blank lines stay as empty entries, which the wrapping test needs to see where a paragraph ends.
// A line break at the very end adds no entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Gives npos for an empty line, so the caller skips those before it uses the result as a position.
std::size_t IndentOf(const std::string& line) { return line.find_first_not_of(' '); }

// Filled to 79 columns and no further: a line ends only where its paragraph's next word would
// not fit, so that no paragraph breaks in the middle of a sentence.
TEST(Options, HelpIsWrappedToTheConsole) {
  const std::vector<std::string> lines = Lines(HelpText());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_LE(Columns(lines[i]), kHelpColumns);
    if (i + 1 == lines.size() || lines[i].empty() || lines[i + 1].empty()) continue;
    const std::string& next = lines[i + 1];
    // The next line carries on a paragraph if it starts at 17, where the options' texts stand, or
    // if both lines start at the margin and the next is no heading ending in ":".
    const bool goesOn = IndentOf(next) == 17 ||
                        (IndentOf(lines[i]) == 0 && IndentOf(next) == 0 && !next.ends_with(":"));
    // A long label such as "  --interval SEKUNDEN" has its line to itself, so its early end is
    // allowed. It is known by the lack of a double blank from position 2 on: a label with text has
    // the gap between them, a continued line its indent.
    const bool labelAlone = lines[i].find("  ", 2) == std::string::npos && IndentOf(next) == 17;
    if (!goesOn || labelAlone) continue;
    // If the line has one word only, find gives npos, and the count is still large enough for
    // substr to take the rest.
    const std::string nextWord =
        next.substr(IndentOf(next), next.find(' ', IndentOf(next)) - IndentOf(next));
    // At 79 columns, a line of 74 may end before a word of 5, as 74 + 1 + 5 = 80, but not before
    // one of 4, which would just fit.
    EXPECT_GT(Columns(lines[i]) + 1 + Columns(nextWord), kHelpColumns) << next;
  }
}

TEST(Options, HelpListsEveryOptionAtItsColumn) {
  const std::string help = HelpText();
  // The leading line break ties an entry to the start of a line, and its blanks fix the column: "
  // --sync" is 8 wide and 9 blanks follow, so the text starts at 17. The numbered entries have
  // theirs at 7.
  for (const char* entry :
       {"\n  --sync         die Daten", "\n  --direct       in beiden", "\n  --runs N       N ",
        "\n  --queue N      N ", "\n  --data ART     was ", "\n  --verify       mit ",
        "\n  --json         das ", "\n  --overwrite    eine ", "\n  --trace DATEI  den ",
        "\n  --interval SEKUNDEN\n                 die Länge",
        "\n  --plot DATEI.svg\n                 den Verlauf", "\n  -h, --help     diese",
        "\n  -V, --version  die", "\n  --             die Optionen", "\n  0    alle",
        "\n  3    --verify hat", "\n  143  mit "}) {
    EXPECT_NE(help.find(entry), std::string::npos) << entry;
  }
}

TEST(TextWrap, BreaksBetweenWordsAtTheIndent) {
  struct Case {
    const char* label;
    std::size_t indent;
    const char* paragraph;
    std::size_t columns;
    const char* lines;
  };
  // In turn: "eins zwei" fills 9 columns exactly; "  -x" is padded to 6, and "zwei" would need 15
  // of 14 columns; "  --lang" is wider than its indent and stands alone, while the umlauts count
  // one column each, 6 + 5 = 11; a word wider than the line stays whole; an empty paragraph leaves
  // the label without padding.
  const Case cases[] = {
      {"", 0, "eins zwei drei", 9, "eins zwei\ndrei\n"},
      {"  -x", 6, "eins  zwei drei", 14, "  -x  eins\n      zwei\n      drei\n"},
      {"  --lang", 6, "ä ö ü", 11, "  --lang\n      ä ö ü\n"},
      {"", 2, "Donaudampfschiff ab", 8, "  Donaudampfschiff\n  ab\n"},
      {"  -x", 6, "", 10, "  -x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paragraph);
    EXPECT_EQ(Wrapped(c.label, c.indent, c.paragraph, c.columns), c.lines);
  }
}

}  // namespace
}  // namespace durchsatz
