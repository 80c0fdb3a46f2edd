/*
 * Reads the options for timed access in two stages: word by word, then all together.
 * TakeAccessOption looks a word up in a table, ValueOf fetches the value from the same word or the
 * next one, and the row's function parses it into CliOptions. Problems are left as text in
 * options.Error instead of being thrown or returned. CheckAccessOptions compares the fields the
 * parsers have filled, so it has to run after the last word has been taken.
 */
#include "cli/access_options.h"

#include <charconv>
#include <optional>
#include <string>

namespace durchsatz {
namespace {

// The error messages and the help spell these limits out as text, so a change here has to be made
// there as well.
constexpr std::int64_t kMinBlockBytes = 512;
constexpr std::int64_t kMaxBlockBytes = std::int64_t{64} << 20;
constexpr int kMaxThreads = 64;
// Every worker holds a block per request in flight; beyond this the call is refused rather
// than the system's memory run out in the middle of a phase.
constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 30;
constexpr std::int32_t kProfileBlocks = 1024;

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// "--block 4K" or "--block=4K": the value, or nothing when `word` is not `option`.
std::optional<std::string> ValueOf(CliOptions& options, std::string_view option,
                                   std::string_view word, int& i, int argc, char** argv,
                                   const char* expected) {
  // The "=" must follow the name directly, so "--blocks=4K" is not taken for "--block". "--block="
  // gives an empty value, which the option's parser then refuses.
  if (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=') {
    return std::string(word.substr(option.size() + 1));
  }
  if (word != option) return std::nullopt;
  // Moving `i` on keeps the caller from reading the value as an option of its own. The next word
  // is taken whatever it looks like: "--block --mix" hands "--mix" to the block parser, which
  // refuses it.
  if (i + 1 < argc) return std::string(argv[++i]);
  options.Error = "Die Option " + Quoted(option) + " erwartet " + expected + ".";
  return std::nullopt;
}

// True only when the number fills the whole text: "4x" stops at the x and fails, as do an empty
// text and a leading "+" or blank. `value` may have changed even then; after "4x" it holds 4.
template <typename Number>
bool Whole(std::string_view text, Number& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

void TakeAccess(CliOptions& options, const std::string& text) {
  if (text == "sequential" || text == "random") {
    options.RandomAccess = text == "random";
  } else {
    options.Error =
        "Die Option „--access“ erwartet „sequential“ oder „random“, nicht " + Quoted(text) + ".";
  }
}

// "4096", "4K", "1M": bytes, with K and M as 1024 and 1024².
void TakeBlock(CliOptions& options, const std::string& text) {
  // Records that the option was named, whatever its value: "--block 1M" repeats the default size
  // but still selects the timed phases.
  options.BlockGiven = true;
  std::string_view digits = text;
  std::int64_t unit = 1;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) unit = 1024;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) digits.remove_suffix(1);
  std::int64_t count = 0;
  // The upper limit is counted in the unit of the suffix: 64 with M, 65536 with K, 67108864
  // without one.
  const bool valid = Whole(digits, count) && count > 0 && count <= kMaxBlockBytes / unit;
  options.BlockBytes = count * unit;
  // "4K" gives 4 * 1024 = 4096, a multiple of 512, and passes; "700" leaves a remainder of 188 and
  // is refused.
  if (!valid || options.BlockBytes < kMinBlockBytes || options.BlockBytes % 512 != 0) {
    options.Error =
        "Die Option „--block“ erwartet 512 Bytes bis 64M in Vielfachen von 512, etwa „4K“ oder "
        "„1M“, nicht " +
        Quoted(text) + ".";
  }
}

void TakeThreads(CliOptions& options, const std::string& text) {
  if (!Whole(text, options.Threads) || options.Threads < 1 || options.Threads > kMaxThreads) {
    options.Error =
        "Die Option „--threads“ erwartet eine Anzahl von 1 bis 64, nicht " + Quoted(text) + ".";
  }
}

void TakeSeconds(CliOptions& options, const std::string& text) {
  options.SecondsGiven = true;
  std::string number = text;
  for (char& c : number) c = c == ',' ? '.' : c;  // "0,5" as a German writes it
  // from_chars also reads "nan", for which both comparisons are false. Written with the negation
  // they refuse it; `Seconds < 0.1 || Seconds > 3600` would let it through.
  if (!Whole(number, options.Seconds) || !(options.Seconds >= 0.1) || !(options.Seconds <= 3600)) {
    options.Error =
        "Die Option „--seconds“ erwartet Sekunden von 0,1 bis 3600, nicht " + Quoted(text) + ".";
  }
}

void TakeMix(CliOptions& options, const std::string& text) {
  // 0 is a real mix, with writes only. The later checks therefore take any value from 0 up as
  // "given", and a negative one as no mixed phase.
  if (!Whole(text, options.MixReadPercent) || options.MixReadPercent < 0 ||
      options.MixReadPercent > 100) {
    options.Error =
        "Die Option „--mix“ erwartet den Anteil der Lesezugriffe in Prozent, 0 bis "
        "100, nicht " +
        Quoted(text) + ".";
  }
}

// One row for each option that takes a value. A new row is enough to have it parsed; the clash
// checks, WantsTimedPhases and the help name their options themselves.
struct ValuedOption {
  const char* Name;
  const char* Expected;  // what the usage line says is missing
  void (*Take)(CliOptions&, const std::string&);
};
constexpr ValuedOption kValuedOptions[] = {
    {"--access", "„sequential“ oder „random“", TakeAccess},
    {"--block", "eine Blockgröße", TakeBlock},
    {"--threads", "eine Anzahl", TakeThreads},
    {"--seconds", "Sekunden", TakeSeconds},
    {"--mix", "einen Anteil in Prozent", TakeMix},
};

// The first option the profile sets itself that the call gives as well; empty when none.
std::string ClashWithProfile(const CliOptions& options) {
  // Access, threads and queue have no flag of their own here and are judged by value, so
  // "--threads 1" beside "--profile" raises no clash. "--seconds" is not asked about, because the
  // profile's phases run for that time.
  if (options.RandomAccess) return "--access";
  if (options.BlockGiven) return "--block";
  if (options.Threads != 1) return "--threads";
  if (options.MixReadPercent >= 0) return "--mix";
  if (options.QueueDepth != 1) return "--queue";
  return "";
}

// The first option that only the run once over the file in 1 MiB blocks knows.
std::string OnlyForWholeFileRun(const CliOptions& options) {
  if (options.Verify) return "--verify";
  if (options.RandomData) return "--data";
  if (options.RunsGiven) return "--runs";
  if (options.Sync) return "--sync";
  return "";
}

}  // namespace

bool TakeAccessOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv) {
  // The assignment yields true, so this line both sets the flag and reports the word as taken.
  if (word == "--profile") return options.Profile = true;
  for (const ValuedOption& option : kValuedOptions) {
    // Indexing behind the name stays inside the word: equality was tested first, so a word that
    // still starts with the name must be longer than it.
    const bool named = word == option.Name || (word.starts_with(option.Name) &&
                                               word[std::string_view(option.Name).size()] == '=');
    if (!named) continue;
    const std::optional<std::string> value =
        ValueOf(options, option.Name, word, i, argc, argv, option.Expected);
    // A value is parsed only while no error stands, so a later bad value cannot replace an earlier
    // message. The word counts as taken either way.
    if (value && options.Error.empty()) option.Take(options, *value);
    return true;
  }
  return false;
}

void CheckAccessOptions(CliOptions& options) {
  // The run once over the file skips all of this, which is why "--verify" or "--runs" remain
  // allowed there.
  if (!WantsTimedPhases(options)) return;
  // The tests form one chain, so at most one message is set, and the clash with the profile takes
  // precedence.
  if (const std::string clash = ClashWithProfile(options); options.Profile && !clash.empty()) {
    options.Error = "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; " +
                    Quoted(clash) + " passt nicht dazu.";
  } else if (const std::string other = OnlyForWholeFileRun(options); !other.empty()) {
    options.Error = Quoted(other) +
                    " gilt nur für den Lauf einmal über die Datei in Blöcken zu "
                    "1 MByte, nicht mit „--access random“, „--block“, „--threads“, "
                    "„--seconds“, „--mix“ oder „--profile“.";
  } else if (std::int64_t{options.Threads} * options.QueueDepth * options.BlockBytes >
             kMaxBufferBytes) {
    // Exactly 1 GiB still passes: 64 threads × 16 requests × 1 MiB is accepted, 17 requests are
    // not.
    options.Error = "--threads × --queue × --block ergibt mehr als 1024 MByte Puffer.";
  } else if (!options.SizeIsFreeSpace && options.SizeGiven &&
             std::int64_t{options.Size} * 1048576 < options.BlockBytes) {
    // With a size of 2 and "--block 4M", 2097152 bytes are fewer than 4194304, so not one block
    // would fit.
    options.Error = "Die Testdatei (GRÖSSE " + options.SizeText +
                    " MByte) ist kleiner als ein Block (--block).";
  }
  // Size and SizeText have to change together, since messages print the text while the
  // calculations use the number.
  if (options.Profile && !options.SizeGiven) {
    options.Size = kProfileBlocks;
    options.SizeText = std::to_string(kProfileBlocks);
  }
}

bool WantsTimedPhases(const CliOptions& options) {
  // "--threads 1" alone does not select the timed phases, but "--mix 0" does. The queue depth is
  // not asked, so "--queue" alone keeps the run once over the file.
  return options.Profile || options.RandomAccess || options.BlockGiven || options.Threads > 1 ||
         options.SecondsGiven || options.MixReadPercent >= 0;
}

const char* AccessOptionsHelp() {
  return "  --access ART   „sequential“ (die Vorgabe) oder „random“: Blöcke an zufälligen\n"
         "                 Stellen, jeder einmal, bevor einer ein zweites Mal drankommt.\n"
         "                 Vor zufälligen Zugriffen wird die Datei ganz angelegt (ohne\n"
         "                 Zeitmessung); jede Phase läuft dann --seconds Sekunden\n"
         "  --block GRÖSSE die Größe einer Anfrage, 512 Bytes bis 64M in Vielfachen von\n"
         "                 512, mit K und M (4K, 1M); die Vorgabe ist 1M\n"
         "  --threads N    N Threads (1 bis 64), jeder mit --queue Anfragen zugleich\n"
         "  --seconds S    jede Phase S Sekunden lang (0,1 bis 3600) statt einmal über\n"
         "                 die Datei; zufällige Zugriffe laufen ohne sie 5 Sekunden\n"
         "  --mix P        dazu eine gemischte Phase mit P % Lese- und sonst\n"
         "                 Schreibzugriffen (0 bis 100)\n"
         "  --profile      die vier Zeilen, die Testberichte vergleichen: SEQ1M Q8T1,\n"
         "                 SEQ1M Q1T1, RND4K Q32T1 und RND4K Q1T1, je Lesen und\n"
         "                 Schreiben für --seconds Sekunden, auf einer Testdatei von\n"
         "                 1024 MByte, wenn GRÖSSE nichts anderes sagt\n"
         "                 Ausgegeben werden MByte/s, IOPS und die Latenz der Anfragen\n"
         "                 in µs (Mittel, p50, p90, p99, p99,9, Maximum)\n";
}

}  // namespace durchsatz
