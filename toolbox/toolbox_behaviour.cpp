#include "toolbox/toolbox_behaviour.h"

#include <algorithm>
#include <cstdint>

#include "bench/failures.h"
#include "bench/german_number.h"
#include "bench/shown_path.h"
#include "bench/test_file.h"
#include "bench/test_path.h"
#include "os/os.h"
#include "session/json_report.h"
#include "session/os/os.h"
#include "session/os/output_file.h"
#include "session/plan/access_options.h"
#include "session/plan/option_table.h"
#include "session/plan/options.h"
#include "session/report.h"
#include "session/timed_report.h"
#include "session/trace_outputs.h"
#include "session/verify_report.h"

namespace durchsatz::toolbox {
namespace {

// The fields as a plan, read by the command line's rules: the usage error, empty when the
// fields make a run.
std::string FillPlan(TestPlan& plan, const std::string& path, const std::string& size, int requests,
                     bool direct, bool verify) {
  plan.Path = path;
  plan.QueueDepth = requests;
  plan.Direct = direct;
  plan.Verify = verify;
  plan.RandomData = verify;
  // An empty field is refused as the command line refuses an empty size: a run of a size
  // nobody typed would measure what nobody asked for.
  return TakeSize(plan, size);
}

std::string MByteText(std::int64_t blocks) {
  return GroupedNumber(static_cast<double>(blocks)) + " MByte";
}

// A phase, or the file's lay-out, of a time-based run: as the session words it, with the run's
// share shown in the bar.
bool TimedProgress(const RunProgress& progress) { return !progress.Timed.empty(); }

// "Lauf 2 von 3 · " where the run is repeated.
std::string RunPrefix(const RunProgress& progress) {
  if (progress.Runs <= 1) return "";
  return "Lauf " + std::to_string(progress.Run) + " von " + std::to_string(progress.Runs) + " · ";
}

// What runs, named as the user knows it.
std::string ActivityText(const RunProgress& progress) {
  if (progress.Step == RunStep::WritingBack) return "Schreibcache leeren";
  if (progress.Running == Phase::Write) return "Schreiben";
  return progress.Checking ? "Lesen und prüfen" : "Lesen";
}

// The share of the phase or step that runs, as its text gives it.
int ProgressPercent(const RunProgress& progress) {
  if (TimedProgress(progress)) return progress.TimedPercent;
  if (progress.Step == RunStep::Deleting) return 100;
  const std::int64_t planned = std::max<std::int64_t>(progress.Planned, 1);
  return static_cast<int>(std::clamp<std::int64_t>(progress.Done, 0, planned) * 100 / planned);
}

std::string ProgressText(const RunProgress& progress) {
  if (TimedProgress(progress)) return progress.Timed;
  if (progress.Step == RunStep::Deleting) return RunPrefix(progress) + "Testdatei wird gelöscht …";
  // Before its first stretch, or where the system flushes a file only as a whole, the flush
  // has no count to show.
  if (progress.Step == RunStep::WritingBack && progress.Done == 0) {
    return RunPrefix(progress) + "Schreibcache leeren …";
  }
  return RunPrefix(progress) + ActivityText(progress) + ": " +
         GroupedNumber(static_cast<double>(progress.Done)) + " von " + MByteText(progress.Planned) +
         progress.Suffix;
}

// What the run once over the file in 1 MiB blocks alone can do, with the field that asks for
// it; the fields that ask for time-based phases would have to stand as they do by default.
std::string OnlyOnceOverTheFile(const char* field) {
  return "„" + std::string(field) +
         "“ gilt nur für den Lauf einmal über die Datei in Blöcken zu 1 MByte: „Zugriff“ "
         "sequenziell, „Block“ 1M, „Threads“ 1, „Sekunden“ und „Mischung“ leer.";
}

// The command line's sentence with the window's fields where it names their options.
std::string InFieldWords(std::string text) {
  const std::pair<const char*, const char*> names[] = {
      {"„--block“", "„Block“"}, {"--threads", "„Threads“"}, {"--queue", "„Anfragen“"},
      {"--block", "„Block“"},   {"GRÖSSE", "„Größe“"},
  };
  for (const auto& [option, field] : names) {
    for (std::size_t at = text.find(option); at != std::string::npos;
         at = text.find(option, at + std::string_view(field).size())) {
      text.replace(at, std::string_view(option).size(), field);
    }
  }
  return text;
}

bool CurveOverTheFile(const TestPlan& plan) {
  return !WantsTimedPhases(plan) || (!plan.RandomAccess && !plan.SecondsGiven);
}

// The lines of a repeated run: how many, then each phase's rates over the runs.
std::vector<std::string> SpreadLines(const std::vector<RunRecord>& runs) {
  return {"Raten aus " + std::to_string(runs.size()) + (runs.size() == 1 ? " Lauf:" : " Läufen:"),
          SpreadLine("Schreiben", SpreadOf(Rates(runs, &RunRecord::Write))),
          SpreadLine("Lesen", SpreadOf(Rates(runs, &RunRecord::Read)))};
}

// The check of a repeated run that found damage, else the last one's.
const VerifyRecord* ShownCheck(const std::vector<RunRecord>& runs) {
  const VerifyRecord* shown = nullptr;
  for (const RunRecord& run : runs) {
    if (!run.Verified) continue;
    shown = &*run.Verified;
    if (!shown->Tally.Sound()) break;
  }
  return shown;
}

constexpr const char* kSavedExtensions[] = {".csv", ".svg", ".json"};

constexpr const char* kDirectRefused = "Dieses Dateisystem kann den Cache nicht umgehen (Direkt).";

// What to ask before "Speichern …" replaces files someone may still need, such as an earlier
// run's; empty when none of the three is there. A name that is no regular file is left to the
// saving, which refuses it.
std::string ReplaceQuestion(const std::string& base) {
  std::vector<std::string> there;
  for (const char* extension : kSavedExtensions) {
    if (os::RegularFileSize(base + extension)) {
      there.push_back("„" + ShownPath(base + extension) + "“");
    }
  }
  if (there.empty()) return "";
  if (there.size() == 1) {
    return "Die Datei " + there[0] + " gibt es bereits. Soll sie ersetzt werden?";
  }
  std::string named = there[0];
  for (std::size_t at = 1; at + 1 < there.size(); ++at) named += ", " + there[at];
  return "Die Dateien " + named + " und " + there.back() +
         " gibt es bereits. Sollen sie ersetzt werden?";
}

}  // namespace

ToolboxBehaviour::ToolboxBehaviour(ToolboxView& view, std::string homeFolder,
                                   std::string settingsFile)
    : view_(view), homeFolder_(std::move(homeFolder)), settingsFile_(std::move(settingsFile)) {}

void ToolboxBehaviour::Open() {
  if (!settingsFile_.empty()) kept_ = LoadSettings(settingsFile_);
  const ToolboxSettings kept = kept_.value_or(ToolboxSettings{});
  // The kept file's drive is offered even where it is one of memory, as a path typed there.
  drives_ = ListDrives(kept.File);
  std::vector<std::string> entries;
  for (const Drive& drive : drives_) entries.push_back(DriveText(drive));
  const std::optional<std::size_t> keptDrive = KeptDrive(kept);
  const int chosen =
      static_cast<int>(keptDrive ? *keptDrive : DriveOf(drives_, homeFolder_).value_or(0));
  view_.ShowDrives(entries, drives_.empty() ? -1 : chosen);
  view_.SetText(Control::Size, kept.Size.empty() ? std::to_string(kDefaultTestSize) : kept.Size);
  view_.SetText(Control::Queue, std::to_string(kept.Requests));
  view_.SetChecked(Control::Direct, kept.Direct);
  view_.SetChecked(Control::Verify, kept.Verify);
  view_.ShowChoices(Control::Access, {std::begin(kAccessChoices), std::end(kAccessChoices)},
                    kept.RandomAccess ? 1 : 0);
  view_.SetText(Control::Block, kept.Block);
  view_.SetText(Control::Threads, kept.Threads);
  view_.SetText(Control::Seconds, kept.Seconds);
  view_.SetText(Control::Mix, kept.Mix);
  view_.SetText(Control::Runs, kept.Runs);
  if (keptDrive) {
    view_.SetText(Control::File, kept.File);
    FileEdited();
  } else if (!drives_.empty()) {
    DriveChosen(chosen);
  }
  SetRunning(false);
  view_.SetEnabled(Control::Save, false);
  view_.ShowChart(BuildChart({}, {}));
}

// The kept file only while its drive is mounted where it was: on a stick that is gone, its
// path would name a folder of the disk below the empty mount point.
std::optional<std::size_t> ToolboxBehaviour::KeptDrive(const ToolboxSettings& kept) const {
  if (kept.File.empty() || MountPointOf(kept.File) != kept.Drive) return std::nullopt;
  return DriveOf(drives_, kept.File);
}

ToolboxSettings ToolboxBehaviour::Shown() const {
  ToolboxSettings shown;
  shown.File = view_.Text(Control::File);
  // Asked now: the file may lie on a drive that was not mounted, or not offered, at Open.
  shown.Drive = MountPointOf(shown.File);
  shown.Size = view_.Text(Control::Size);
  shown.Requests = RequestsFromText(view_.Text(Control::Queue)).value_or(0);
  shown.Direct = view_.Checked(Control::Direct);
  shown.Verify = view_.Checked(Control::Verify);
  shown.RandomAccess = view_.Chosen(Control::Access) == 1;
  shown.Block = view_.Text(Control::Block);
  shown.Threads = view_.Text(Control::Threads);
  shown.Seconds = view_.Text(Control::Seconds);
  shown.Mix = view_.Text(Control::Mix);
  shown.Runs = view_.Text(Control::Runs);
  return shown;
}

void ToolboxBehaviour::Closed() {
  if (settingsFile_.empty()) return;
  const ToolboxSettings shown = Shown();
  // Unchanged since Open: nothing to write, and a read-only folder stays quiet.
  if (kept_ && *kept_ == ParseSettings(SettingsText(shown))) return;
  SaveSettings(shown, settingsFile_);
}

void ToolboxBehaviour::DriveChosen(int index) {
  // An index outside the list, such as the -1 for an empty one, leaves the file field as it is.
  if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
  view_.SetText(Control::File, TestFilePath(drives_[static_cast<std::size_t>(index)], homeFolder_));
  FileEdited();
}

void ToolboxBehaviour::FileEdited() {
  const std::string path = view_.Text(Control::File);
  view_.SetText(Control::MemoryNote, !path.empty() && OnMemory(path) ? kMemoryNote : "");
  // Most keystrokes stay on the same file system: the list is made again only when it changes.
  if (MountPointOf(path) != drivesMountPoint_) ShowDrivesFor(path);
}

void ToolboxBehaviour::DrivesChanged() {
  const std::string path = view_.Text(Control::File);
  view_.SetText(Control::MemoryNote, !path.empty() && OnMemory(path) ? kMemoryNote : "");
  ShowDrivesFor(path);
}

void ToolboxBehaviour::ShowDrivesFor(const std::string& path) {
  drives_ = ListDrives(path);
  drivesMountPoint_ = MountPointOf(path);
  std::vector<std::string> entries;
  for (const Drive& drive : drives_) entries.push_back(DriveText(drive));
  const std::optional<std::size_t> chosen = path.empty() ? std::nullopt : DriveOf(drives_, path);
  view_.ShowDrives(entries, chosen ? static_cast<int>(*chosen) : -1);
}

void ToolboxBehaviour::ChooseFileClicked() {
  if (const auto chosen = view_.ChooseFile(view_.Text(Control::File))) {
    view_.SetText(Control::File, *chosen);
    FileEdited();
  }
}

std::optional<TestPlan> ToolboxBehaviour::ValidOptions() {
  const std::string requestsText = view_.Text(Control::Queue);
  const std::optional<int> requests = RequestsFromText(requestsText);
  if (!requests) {
    Refuse(WrongCountText(SpecOf(Control::Queue).Label, kQueueLimit.Least, kQueueLimit.Most,
                          requestsText));
    return std::nullopt;
  }
  if (const std::string refusal = TestPathRefusal(view_.Text(Control::File)); !refusal.empty()) {
    Refuse(refusal);
    return std::nullopt;
  }
  TestPlan plan;
  if (const std::string error =
          FillPlan(plan, view_.Text(Control::File), view_.Text(Control::Size), *requests,
                   view_.Checked(Control::Direct), view_.Checked(Control::Verify));
      !error.empty()) {
    Refuse(error);
    return std::nullopt;
  }
  if (const std::string error = TakeAccessFields(plan); !error.empty()) {
    Refuse(error);
    return std::nullopt;
  }
  return plan;
}

// Each field by its option's row, as the command line reads its value; the fields left as they
// are by default ask for nothing, as a call without the option, so that they leave the run once
// over the file as it is.
std::string ToolboxBehaviour::TakeAccessFields(TestPlan& plan) const {
  plan.RandomAccess = view_.Chosen(Control::Access) == 1;
  for (const FieldOption& field : kFieldOptions) {
    const std::string text = view_.Text(field.Field);
    if (text.empty() && (field.Field == Control::Seconds || field.Field == Control::Mix)) continue;
    if (std::string error = TakeFieldValue(plan, field.Option, SpecOf(field.Field).Label, text);
        !error.empty()) {
      return error;
    }
  }
  plan.BlockGiven = plan.BlockBytes != kBlockLimit.Default;
  plan.RunsGiven = plan.Runs != kRunsLimit.Default;
  if (WantsTimedPhases(plan)) {
    if (plan.Verify) return OnlyOnceOverTheFile(SpecOf(Control::Verify).Label);
    if (plan.RunsGiven) return OnlyOnceOverTheFile(SpecOf(Control::Runs).Label);
  }
  return InFieldWords(CheckAccessOptions(plan));
}

// The last run's curve and "Fertig." beside a refusal would read as this attempt's outcome;
// and once they are gone, "Speichern …" would save a run the window no longer shows.
void ToolboxBehaviour::Refuse(const std::string& refusal) {
  view_.ShowChart(BuildChart({}, {}));
  ShowBar(0, "");
  last_.reset();
  view_.SetEnabled(Control::Save, false);
  view_.ShowResults({refusal});
  refusalShown_ = true;
}

// A test truncates its file and deletes it: someone's document would be lost unasked. An
// empty file holds nothing to lose and a missing one is created. The run then takes over
// only what was looked at here.
bool ToolboxBehaviour::MayUseFile(TestPlan& options) {
  options.Existing = TakeoverSeen(options.Path);
  const std::uint64_t bytes = options.Existing.Bytes;
  const bool hasData = options.Existing.What == os::Takeover::Kind::FileOfSize && bytes > 0;
  const bool may =
      !hasData || view_.AskYesNo(OverwriteQuestion(ShownPath(options.Path), ByteCount(bytes)));
  // After "Nein" the window stays as it was, but an earlier refusal is answered by the fields
  // as they are now.
  if (!may && refusalShown_) view_.ShowResults({});
  refusalShown_ = false;
  return may;
}

void ToolboxBehaviour::StartClicked() {
  if (running_) return;
  std::optional<TestPlan> options = ValidOptions();
  if (!options || !MayUseFile(*options)) return;
  SetRunning(true);
  view_.ShowResults({});
  RunProgress start;
  start.Planned = options->Size;
  start.Runs = options->Runs;
  ShowBar(0, WantsTimedPhases(*options) ? "Lege die Testdatei an …" : ProgressText(start));
  view_.ShowChart(BuildChart({}, {}, options->Size));
  view_.StartRun(*options);
}

// Said at once: the run may take a moment to end, and a second Stopp would do nothing more.
void ToolboxBehaviour::StopClicked() {
  if (!running_ || stopping_) return;
  stopping_ = true;
  view_.RequestStop();
  view_.SetEnabled(Control::Stop, false);
  ShowBar(percent_, "Wird beendet …");
}

void ToolboxBehaviour::SaveClicked() {
  if (!last_ || running_) return;
  const std::optional<std::string> base = view_.ChooseSaveBase();
  if (!base) return;
  if (const std::string question = ReplaceQuestion(*base);
      !question.empty() && !view_.AskYesNo(question)) {
    return;
  }
  const std::vector<std::string> failures = SaveOutcome(*last_, *base);
  std::vector<std::string> lines = ResultLines(*last_);
  lines.insert(lines.end(), failures.begin(), failures.end());
  if (failures.empty()) lines.push_back("Gespeichert: " + ShownPath(*base) + ".csv, .svg, .json");
  view_.ShowResults(lines);
}

// The bar and its text tell the same: the share of the phase or step that runs, named.
void ToolboxBehaviour::Progress(const RunProgress& progress) {
  if (!running_) return;
  view_.ShowChart(BuildChart(progress.WriteSeconds, progress.ReadSeconds, progress.Planned));
  if (!stopping_) ShowBar(ProgressPercent(progress), ProgressText(progress));
}

void ToolboxBehaviour::Finished(RunOutcome outcome) {
  SetRunning(false);
  const std::vector<double> none;
  const std::vector<double>* phases[2] = {&none, &none};
  for (const PhaseTrace& phase : outcome.Traces) {
    phases[phase.Traced == Phase::Write ? 0 : 1] = &phase.Seconds;
  }
  PhaseRates results;  // the rate lines at the very figures of the result lines
  if (outcome.Record) results = {outcome.Record->Write.Rate, outcome.Record->Read.Rate};
  for (const TimedPhaseRecord& timed : outcome.Timed) {
    if (timed.Shape.ReadPercent == 0) results.Write = timed.Result.MibPerSecond();
    if (timed.Shape.ReadPercent == 100) results.Read = timed.Result.MibPerSecond();
  }
  // Over the position in the file only a phase once over it has a curve; a time-based one
  // goes round the file or jumps about in it, and its result lines say what it did.
  if (CurveOverTheFile(outcome.Options)) {
    view_.ShowChart(BuildChart(*phases[0], *phases[1], outcome.Options.Size, results));
  } else {
    view_.ShowChart(BuildChart({}, {}));
  }
  if (outcome.Completed()) {
    ShowBar(100, "Fertig.");
  } else {
    ShowBar(percent_, outcome.Failure ? "Fehlgeschlagen." : "Abgebrochen.");
  }
  view_.ShowResults(ResultLines(outcome));
  DrivesChanged();  // the run took and gave back space
  last_ = std::move(outcome);
  view_.SetEnabled(Control::Save, true);
}

// The one button to press next is enabled and focused before the others go grey, so that
// the focus moves straight to it instead of through whatever follows in the tab order.
void ToolboxBehaviour::SetRunning(bool running) {
  const bool changed = running != running_;
  running_ = running;
  stopping_ = false;
  const Control next = running ? Control::Stop : Control::Start;
  view_.SetEnabled(next, true);
  if (changed) view_.Focus(next);
  for (const Control control :
       {Control::Drive, Control::File, Control::ChooseFile, Control::Size, Control::Queue,
        Control::Direct, Control::Verify, Control::Access, Control::Block, Control::Threads,
        Control::Seconds, Control::Mix, Control::Runs, Control::Start}) {
    view_.SetEnabled(control, !running);
  }
  view_.SetEnabled(Control::Stop, running);
  view_.SetEnabled(Control::Save, !running && last_.has_value());
}

void ToolboxBehaviour::ShowBar(int percent, const std::string& text) {
  percent_ = percent;
  view_.ShowProgress(percent, text);
}

std::vector<std::string> ResultLines(const RunOutcome& outcome) {
  std::vector<std::string> lines;
  if (outcome.Options.Runs > 1 && !outcome.Runs.empty()) {
    lines = SpreadLines(outcome.Runs);
    if (const VerifyRecord* check = ShownCheck(outcome.Runs)) {
      for (std::string& line : VerifyLines(*check)) lines.push_back(std::move(line));
    }
    const std::string note = CacheNote(outcome.Runs, "„Direkt“");
    if (!outcome.Options.Direct && !note.empty()) lines.push_back(note);
  } else if (outcome.Record) {
    const RunRecord& record = *outcome.Record;
    lines.push_back(PhaseResultText(
        "Dauer Schreiben: ", {Phase::Write, record.Write.Elapsed.Days(), record.Write.Rate}));
    lines.push_back(PhaseResultText("Dauer Lesen: ",
                                    {Phase::Read, record.Read.Elapsed.Days(), record.Read.Rate}));
    if (record.Verified) {
      for (std::string& line : VerifyLines(*record.Verified)) lines.push_back(std::move(line));
    }
    // As on the command line: a read that memory served is no rate of the drive. Where the
    // system does not tell what it holds (Windows), a file that fits in memory is named as one
    // the cache may have served, in the words the command line's time-based runs use.
    const std::string note =
        record.CachedBeforeRead ? CacheNote({record}, "„Direkt“")
                                : PageCacheNote(std::int64_t{outcome.Options.Size} * 1048576,
                                                session_os::PhysicalMemoryBytes(), "ohne „Direkt“");
    if (!outcome.Options.Direct && !note.empty()) lines.push_back(note);
  }
  for (const TimedPhaseRecord& timed : outcome.Timed) lines.push_back(TimedPhaseLine(timed));
  if (!outcome.Timed.empty() && !outcome.Options.Direct) {
    const std::string note = PageCacheNote(std::int64_t{outcome.Options.Size} * 1048576,
                                           session_os::PhysicalMemoryBytes(), "ohne „Direkt“");
    if (!note.empty()) lines.push_back(note);
  }
  for (std::string& line : SlowdownLines(outcome.Traces, outcome.Options.Runs > 1)) {
    lines.push_back(std::move(line));
  }
  if (outcome.Failure) {
    lines.push_back(FailureLine(outcome.Options, *outcome.Failure, kDirectRefused));
  }
  if (outcome.Stopped) lines.push_back("Abgebrochen.");
  for (std::string& line : LeftoverLines(outcome, "")) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> SaveOutcome(const RunOutcome& outcome, const std::string& base) {
  TestPlan options = outcome.Options;
  options.TracePath = base + ".csv";
  options.PlotPath = base + ".svg";
  TraceOutputs outputs(options);
  if (!outputs.Error().empty()) return {outputs.Error()};
  OutputFile json(base + ".json");
  const std::string refusal =
      OutputRefusal(json, "Die Datei „" + ShownPath(base) + ".json“", options.Path);
  if (!refusal.empty()) return {refusal};
  std::vector<RunRecord> runs = outcome.Runs;
  if (runs.empty() && outcome.Record) runs.push_back(*outcome.Record);
  PlotEnding ending;
  ending.Stopped = outcome.Stopped;
  if (outcome.Failure) ending.Failure = FailureText(options, *outcome.Failure, kDirectRefused);
  std::vector<std::string> failures = outputs.Write(outcome.Traces, runs, outcome.Started, ending);
  const std::vector<TimedPhaseRecord>* timed = WantsTimedPhases(options) ? &outcome.Timed : nullptr;
  if (!json.Commit(
          WindowJsonReport(options, outcome.Started, runs, outcome, outcome.Stopped, timed) +
          "\n")) {
    failures.push_back("Die Datei „" + ShownPath(base) +
                       ".json“ ließ sich nicht schreiben: " + json.Error() + ".");
  }
  return failures;
}

}  // namespace durchsatz::toolbox
