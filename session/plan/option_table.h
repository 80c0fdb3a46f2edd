#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/plan/options.h"

namespace durchsatz {

// What follows an option's name: nothing, a whole number, seconds (with "," or "."), a file
// name, one of a few words, bytes in whole sectors of 512 with K and M for 1024 and 1024², or
// any text that the row's Take reads itself and whose usage error it gives.
enum class ValueKind { None, Count, Seconds, FileName, Word, Bytes, Text };

// A value as its row read it: the words as typed, the number for counts and seconds.
struct OptionValue {
  std::string_view Text;
  double Number = 0;
};

// One option: parsing, its usage errors and its entry in --help all come from this row.
struct OptionRow {
  std::string_view Name = {};   // "--runs"
  std::string_view Alias = {};  // "-h"; empty when there is none
  ValueKind Kind = ValueKind::None;
  std::string_view ValueName = {};      // what --help calls the value: "N", "DATEI"
  double Least = 0, Most = 0;           // Count, Seconds, Bytes: the values allowed, both included
  std::vector<std::string> Words = {};  // Word: the words allowed
  std::string_view Expected = {};       // what a usage error says is wanted, where the kind's
                                        // own words ("eine Anzahl") say too little
  void (*Take)(CommandLine&, const OptionValue&) = nullptr;
  std::string Help = {};  // one paragraph; --help wraps it
};

// Takes the option `words[at]` ("--x", "--x=V" or an alias, a value from the next word when
// none is attached), moving `at` past its value. The first usage error lands in
// call.Error. False when no row names the word.
bool TakeOption(std::span<const OptionRow> table, CommandLine& call, std::span<char* const> words,
                std::size_t& at);

// Reads `text` as the row's value into the call, as TakeOption does with a value it found: the
// usage error about `subject` ("Die Option „--block“", or the window's field that stands for
// the option), empty when the value was taken.
std::string TakeValue(const OptionRow& row, CommandLine& call, std::string_view text,
                      const std::string& subject);

// 0,05 and 3600 as a German writes them, with no digit more than the number has.
std::string GermanNumber(double number);
// 512 as "512 Bytes", whole mebibytes as "64M".
std::string BytesText(double bytes);
// "1 bis 256": a limit's bounds as the help and the usage errors say them.
template <typename Number>
std::string RangeText(const Limit<Number>& limit) {
  return GermanNumber(static_cast<double>(limit.Least)) + " bis " +
         GermanNumber(static_cast<double>(limit.Most));
}
// What a usage error says of a count outside its limit: "„--queue“ erwartet eine Anzahl von 1
// bis 256, nicht „0“." The name comes quoted, an option's or a window's field.
std::string WrongCountText(std::string_view name, double least, double most, std::string_view text);

// The row's lines in --help: its names and value, then its help at the options' column.
std::string OptionHelp(const OptionRow& row);

}  // namespace durchsatz
