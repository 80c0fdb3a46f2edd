/*
 * Answers a call about the kept runs from a single reading of the history, then lists, compares or
 * forgets. Runs are held by position from 0 but shown with numbers from 1, so each output adds one
 * to the index. Results go to standard output as text or, for a list or comparison, as JSON on
 * request; notes and failures go to standard error. A history that cannot be read ends the call
 * first, and chosen runs are resolved and checked before their indexes are used.
 */
#include "cli/history_call.h"

#include <algorithm>
#include <string>

#include "history/comparison.h"
#include "history/listing.h"
#include "session/call.h"
#include "session/os/console.h"

namespace durchsatz {
namespace {

using history::HistoryContents;
using history::Json;
using history::KeptRun;

using session_os::TextOutput;

// The lines that are no record stay in the file; the reader learns that they are there.
void NoteSkipped(const HistoryContents& contents, TextOutput& err) {
  if (contents.SkippedLines == 0) return;
  if (contents.SkippedLines == 1) {
    err.Write(
        "Hinweis: 1 Zeile des Verlaufs ist kein Lauf (unvollständig geschrieben oder "
        "fremd); sie wurde übersprungen und bleibt in der Datei.\n");
    return;
  }
  err.Write("Hinweis: " + std::to_string(contents.SkippedLines) +
            " Zeilen des Verlaufs sind keine Läufe (unvollständig geschrieben oder fremd); sie "
            "wurden übersprungen und bleiben in der Datei.\n");
}

// The number depends on the run's present position, so it is added to a copy and the kept record
// stays as it is. The record's own keys are copied afterwards; one named "number" would replace
// it.
Json WithNumber(const KeptRun& run, std::size_t number) {
  Json record = Json::object();
  record["number"] = number;
  for (const auto& [key, value] : run.Record.items()) record[key] = value;
  return record;
}

int List(const HistoryContents& contents, const history::History& history, bool json,
         session_os::StandardOutputs& outputs) {
  TextOutput& out = *outputs.Out;
  if (json) {
    Json records = Json::array();
    // `i` is the shown number, not the index: three runs come out as 3, 2, 1 from the elements 2,
    // 1, 0, the latest first. Stopping at 1 also suits the unsigned type, which can never fall
    // below 0.
    for (std::size_t i = contents.Runs.size(); i > 0; --i) {
      records.push_back(WithNumber(contents.Runs[i - 1], i));
    }
    // An indent of -1 puts the whole document on one line. The replace handler substitutes invalid
    // UTF-8, in a path for instance, where the default would throw.
    out.Write(Json{{"file", history.FilePath()},
                   {"records", records},
                   {"skipped_lines", contents.SkippedLines}}
                  .dump(-1, ' ', false, Json::error_handler_t::replace) +
              "\n");
  } else if (contents.Runs.empty()) {
    out.Write("Noch keine Läufe im Verlauf (" + history.FilePath() + ")." + "\n");
  } else {
    for (std::size_t i = contents.Runs.size(); i > 0; --i) {
      out.Write(history::ListLine(i, contents.Runs[i - 1]) + "\n");
    }
  }
  // On standard error the note cannot disturb a program that reads the JSON from standard output.
  NoteSkipped(contents, *outputs.Err);
  return kCallSucceeded;
}

int Compare(const HistoryContents& contents, std::size_t chosen, std::size_t other, bool json,
            TextOutput& out) {
  // The kept runs stand in the order they ran: the change goes from the earlier to the later,
  // whichever was named first ("last previous" as "previous last").
  const auto [first, second] = std::minmax(chosen, other);
  // std::minmax returns references, so `first` and `second` refer to the two parameters; given
  // temporaries, they would dangle. The same run named twice is simply compared with itself.
  const KeptRun& before = contents.Runs[first];
  const KeptRun& after = contents.Runs[second];
  const history::Comparison comparison = history::Compare(before.Record, after.Record);
  if (json) {
    Json figures = Json::array();
    for (const history::ComparedFigure& figure : comparison.Figures) {
      // A figure without a value becomes null, so each entry carries the same four keys.
      const auto orNull = [](const std::optional<double>& value) {
        return value ? Json(*value) : Json();
      };
      figures.push_back({{"name", figure.Name},
                         {"before_mib_per_s", orNull(figure.Before)},
                         {"after_mib_per_s", orNull(figure.After)},
                         {"change_percent", orNull(figure.ChangePercent)}});
    }
    out.Write(Json{{"before", WithNumber(before, first + 1)},
                   {"after", WithNumber(after, second + 1)},
                   {"figures", figures},
                   {"warnings", comparison.Warnings}}
                  .dump(-1, ' ', false, Json::error_handler_t::replace) +
              "\n");
    return kCallSucceeded;
  }
  out.Write("Vorher:  " + history::ListLine(first + 1, before) + "\n");
  out.Write("Nachher: " + history::ListLine(second + 1, after) + "\n");
  for (const history::ComparedFigure& figure : comparison.Figures) out.Write(figure.Line + "\n");
  for (const std::string& warning : comparison.Warnings) out.Write(warning + "\n");
  return kCallSucceeded;
}

}  // namespace

int RunHistoryCall(const CommandLine& call, const history::History& history,
                   session_os::StandardOutputs& outputs) {
  TextOutput& out = *outputs.Out;
  TextOutput& err = *outputs.Err;
  const HistoryContents contents = history.Read();
  if (!contents.Failure.empty()) {
    err.Write("durchsatz-cli: " + contents.Failure + "\n");
    return kCallFailed;
  }
  const HistoryRequest& request = call.History;
  // Listing needs no chosen run, so it is done before the request's names are looked up.
  if (request.What == HistoryRequest::Action::List)
    return List(contents, history, call.Plan.Json, outputs);
  const history::RunChoice first = history::ChooseRun(contents.Runs, request.First);
  const history::RunChoice second = request.What == HistoryRequest::Action::Compare
                                        ? history::ChooseRun(contents.Runs, request.Second)
                                        : history::RunChoice{0, ""};
  // An empty Error is the condition for dereferencing Index further down. When both choices fail,
  // only the first is reported.
  for (const history::RunChoice* choice : {&first, &second}) {
    if (choice->Error.empty()) continue;
    err.Write("durchsatz-cli: " + choice->Error + "\n");
    err.Write("Weitere Informationen mit „durchsatz-cli --help“.\n");
    return kCallBadUsage;
  }
  NoteSkipped(contents, *outputs.Err);
  if (request.What == HistoryRequest::Action::Compare) {
    return Compare(contents, *first.Index, *second.Index, call.Plan.Json, out);
  }
  // `run` points into the local `contents`, which Forget does not change, so the run can still be
  // printed after its removal, with the number it had before.
  const KeptRun& run = contents.Runs[*first.Index];
  // The run is removed by its Id, not by the position it had when the history was read.
  if (const std::string failure = history.Forget(run.Id); !failure.empty()) {
    err.Write("durchsatz-cli: " + failure + "\n");
    return kCallFailed;
  }
  out.Write("Aus dem Verlauf entfernt: " + history::ListLine(*first.Index + 1, run) + "\n");
  return kCallSucceeded;
}

}  // namespace durchsatz
