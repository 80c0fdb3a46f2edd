/*
 * Reads command-line options by a table of rows and builds the usage errors and help lines from
 * the same rows. TakeOption finds the row for a word, fetches its value from behind the "=" or
 * from the next word, and hands it to TakeValue, which checks it against the row and only then
 * calls the row's Take. Errors travel back as text, empty meaning success, and the first one stays
 * in the call. TakeValue also works without TakeOption, with a subject of the caller's own.
 */
#include "session/plan/option_table.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "session/plan/text_wrap.h"

namespace durchsatz {
namespace {

constexpr std::size_t kHelpIndent = 17;  // where the options' help begins

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// "4096", "4K", "1M": whole sectors within the row's range.
std::optional<double> BytesIn(const OptionRow& row, std::string_view text) {
  long long unit = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) unit = 1024;
  if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) text.remove_suffix(1);
  long long count = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return {};
  // Dividing the limit keeps count * unit from overflowing: with Most at 1048576, "2M" has count 2
  // above 1048576 / 1048576 = 1 and is refused before the product is formed.
  if (count <= 0 || count > static_cast<long long>(row.Most) / unit) return {};
  const long long bytes = count * unit;
  // "4K" gives 4 * 1024 = 4096, eight whole sectors; "1000" leaves 488 over and is refused.
  if (bytes < row.Least || bytes % 512 != 0) return {};
  return static_cast<double>(bytes);
}

std::string Expected(const OptionRow& row) {
  if (!row.Expected.empty()) return std::string(row.Expected);
  switch (row.Kind) {
    case ValueKind::Count:
      return "eine Anzahl";
    case ValueKind::Seconds:
      return "Sekunden";
    case ValueKind::FileName:
      return "einen Dateinamen";
    case ValueKind::Bytes:
      return "eine Blockgröße";
    case ValueKind::Word:
      break;
    case ValueKind::Text:
    case ValueKind::None:
      return "";
  }
  std::string words;
  for (std::size_t i = 0; i < row.Words.size(); ++i) {
    // Words a, b and c become "„a“, „b“ oder „c“": only the last is joined by "oder".
    if (i > 0) words += i + 1 == row.Words.size() ? " oder " : ", ";
    words += Quoted(row.Words[i]);
  }
  return words;
}

std::string MissingValue(const OptionRow& row) {
  return "Die Option " + Quoted(row.Name) + " erwartet " + Expected(row) + ".";
}

// `subject` is what the sentence is about: "Die Option „--block“", or a window's field.
std::string WrongValue(const OptionRow& row, std::string_view text, const std::string& subject) {
  if (row.Kind == ValueKind::FileName) return MissingValue(row);  // only an empty name is wrong
  if (row.Kind == ValueKind::Bytes) {
    return subject + " erwartet " + BytesText(row.Least) + " bis " + BytesText(row.Most) +
           " in Vielfachen von 512, etwa „4K“ oder „1M“, nicht " + Quoted(text) + ".";
  }
  std::string range;
  if (row.Kind == ValueKind::Count || row.Kind == ValueKind::Seconds) {
    range = " von " + GermanNumber(row.Least) + " bis " + GermanNumber(row.Most);
  }
  return subject + " erwartet " + Expected(row) + range + ", nicht " + Quoted(text) + ".";
}

// A number that fills the whole text and lies in the row's range.
std::optional<double> NumberIn(const OptionRow& row, std::string number) {
  double value = 0;
  if (row.Kind == ValueKind::Count) {
    long long count = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), count);
    // from_chars stops at the first character it cannot use, so the end pointer shows leftovers:
    // "10x" parses as 10 but ends before the x and is refused.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return {};
    value = static_cast<double>(count);
  } else {
    std::replace(number.begin(), number.end(), ',', '.');  // "0,5" as a German writes it
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return {};
  }
  if (!(value >= row.Least && value <= row.Most)) return {};  // NaN too
  return value;
}

// Checks the text by the row's kind; an empty result means it does not fit. The returned Text is a
// view of the caller's characters and keeps the comma of "0,5", while Number holds 0.5.
std::optional<OptionValue> Read(const OptionRow& row, std::string_view text) {
  switch (row.Kind) {
    case ValueKind::Count:
    case ValueKind::Seconds:
      if (const std::optional<double> number = NumberIn(row, std::string(text))) {
        return OptionValue{text, *number};
      }
      return {};
    case ValueKind::Bytes:
      if (const std::optional<double> bytes = BytesIn(row, text)) return OptionValue{text, *bytes};
      return {};
    case ValueKind::FileName:
      if (text.empty()) return {};
      break;
    case ValueKind::Word:
      if (std::find(row.Words.begin(), row.Words.end(), text) == row.Words.end()) return {};
      break;
    case ValueKind::Text:
    case ValueKind::None:
      break;
  }
  return OptionValue{text, 0};
}

// Keeps the first error; an empty one changes nothing, so TakeOption can pass on TakeValue's
// result unchecked.
void Fail(CommandLine& call, std::string error) {
  if (call.Error.empty()) call.Error = std::move(error);
}

// The row that names the word, and the value after "=" when one is attached.
const OptionRow* Find(std::span<const OptionRow> table, std::string_view word,
                      std::optional<std::string_view>& attached) {
  for (const OptionRow& row : table) {
    if (word == row.Name || (!row.Alias.empty() && word == row.Alias)) return &row;
    // The "=" must follow the full name, so "--runs=5" matches "--runs" but "--runsx" does not. An
    // alias takes no attached value, nor does a row of kind None.
    if (row.Kind != ValueKind::None && word.starts_with(row.Name) &&
        word.size() > row.Name.size() && word[row.Name.size()] == '=') {
      attached = word.substr(row.Name.size() + 1);
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::string GermanNumber(double number) {
  char digits[32];
  // Without a precision to_chars writes the fewest digits that read back as the same double, so
  // 0.05 gives "0,05".
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  std::string text(digits, end);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string BytesText(double bytes) {
  const auto whole = static_cast<long long>(bytes);
  if (whole % (1024 * 1024) == 0) return std::to_string(whole / (1024 * 1024)) + "M";
  return std::to_string(whole) + " Bytes";
}

std::string WrongCountText(std::string_view name, double least, double most,
                           std::string_view text) {
  return Quoted(name) + " erwartet eine Anzahl von " + GermanNumber(least) + " bis " +
         GermanNumber(most) + ", nicht " + Quoted(text) + ".";
}

bool TakeOption(std::span<const OptionRow> table, CommandLine& call, std::span<char* const> words,
                std::size_t& at) {
  std::optional<std::string_view> text;
  const OptionRow* row = Find(table, words[at], text);
  if (row == nullptr) return false;
  // Only a missing "=" leads to the next word: "--x=" attaches an empty value and leaves the
  // following word alone.
  if (row->Kind != ValueKind::None && !text) {
    if (at + 1 == words.size()) {
      Fail(call, MissingValue(*row));
      return true;
    }
    // The next word is the value whatever it looks like, even with leading dashes; `at` stays on
    // it as the last word used.
    text = words[++at];
  }
  Fail(call, TakeValue(*row, call, text.value_or(""), "Die Option " + Quoted(row->Name)));
  return true;
}

std::string TakeValue(const OptionRow& row, CommandLine& call, std::string_view text,
                      const std::string& subject) {
  const std::optional<OptionValue> value = Read(row, text);
  if (!value) return WrongValue(row, text, subject);
  // Take runs only on a value that Read accepted, so a refused one leaves the call as it was.
  row.Take(call, *value);
  return "";
}

std::string OptionHelp(const OptionRow& row) {
  std::string label = "  ";
  if (!row.Alias.empty()) label += std::string(row.Alias) + ", ";
  label += row.Name;
  if (!row.ValueName.empty()) label += " " + std::string(row.ValueName);
  return Wrapped(label, kHelpIndent, row.Help);
}

}  // namespace durchsatz
