#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace durchsatz::toolbox {

// The extended window's controls, in the order Tab visits them.
enum class Control {
  Drive,
  File,
  ChooseFile,
  Size,
  Queue,
  Direct,
  Verify,
  Access,
  Block,
  Threads,
  Seconds,
  Mix,
  Runs,
  Start,
  Stop,
  Save,
  MemoryNote,
  Progress,
  Chart,
  Results,
};

enum class ControlKind { Choice, Edit, Button, Number, Check, Note, ProgressBar, Chart, Lines };

struct ControlEntry {
  Control Id;
  ControlKind Kind;
  const char* Label;           // the visible text, "" where the control shows only its content
  const char* AccessibleName;  // what assistive technology reads: the visible label
  bool TabStop;                // reached by Tab; notes and pictures are read, not operated
  // The visible text with '&' before its access key (Alt+letter), as both toolkits mark it;
  // on a field it is its label's text. "" where the control has no visible text.
  const char* KeyedLabel;
  const char* Description;  // one German line on what the control does, for screen readers
};

// Every control once, in tab order; each view builds its controls from this table.
std::span<const ControlEntry> Controls();
const ControlEntry& SpecOf(Control control);
// The access key of the keyed label, a lower-case ASCII letter; 0 where it has none.
char AccessKey(const ControlEntry& entry);

// The number of requests in "Anfragen"; std::nullopt for anything but a whole number within
// the queue's limit.
std::optional<int> RequestsFromText(std::string_view text);

// What "Zugriff" offers, in the order offered, and the words of `--access` they stand for.
inline constexpr const char* kAccessChoices[] = {"sequenziell", "zufällig"};
inline constexpr const char* kAccessWords[] = {"sequential", "random"};

// The command line's option each of these fields stands for; its row reads the field.
struct FieldOption {
  Control Field;
  const char* Option;
};
inline constexpr FieldOption kFieldOptions[] = {
    {Control::Block, "--block"}, {Control::Threads, "--threads"}, {Control::Seconds, "--seconds"},
    {Control::Mix, "--mix"},     {Control::Runs, "--runs"},
};

inline constexpr const char* kWindowTitle = "Durchsatz (erweitert)";

}  // namespace durchsatz::toolbox
