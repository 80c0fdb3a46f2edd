/*
 * Takes the profile page from its settings to its table of results. Start turns the fields into a
 * ProfileRequest and ProfileSlots lays out its phases; the page keeps that list in slots_, so a
 * reported phase number leads back to row, pass and direction. RunProfilePage measures and reports
 * through callbacks, while PhaseStarted, Paused, Measured and Finished bring the news to the page.
 * ShowRows builds table_ from rows_, and the text to copy or save is made from table_. While
 * running_ is set the settings are locked, as rows_ and slots_ must stay in step with the run.
 */
#include "toolbox/profile_page.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/failures.h"
#include "bench/german_number.h"
#include "bench/shown_path.h"
#include "bench/test_file.h"
#include "bench/test_path.h"
#include "session/os/os.h"
#include "session/os/output_file.h"
#include "session/plan/access_options.h"
#include "session/plan/option_table.h"
#include "session/plan/options.h"
#include "session/plan/text_wrap.h"
#include "session/report.h"
#include "session/timed_report.h"
#include "session/timed_session.h"
#include "session/trace_outputs.h"
#include "toolbox/drives.h"

namespace durchsatz::toolbox {
namespace {

constexpr std::int64_t kMib = 1048576;
constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kCellColumns = 10;  // each with a space before it

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

std::optional<int> WholeNumberIn(const Limit<int>& limit, std::string_view text) {
  int number = 0;
  // from_chars must use up the whole text, so "", "8 ", "+8" and "8x" are refused, as is a number
  // too large for int.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (number < limit.Least || number > limit.Most) return std::nullopt;
  return number;
}

std::optional<double> SecondsIn(const Limit<double>& limit, std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');  // "0,5" as a German writes it
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Written as a negated test so that "nan", which from_chars reads as a number, fails it too.
  if (!(seconds >= limit.Least && seconds <= limit.Most)) return std::nullopt;
  return seconds;
}

// MiB/s, IOPS, mean and p99 latency in µs of the passes; empty where none was measured.
std::vector<std::string> ResultCells(const std::vector<TimedPhaseResult>& passes, bool best) {
  const std::optional<durchsatz::ProfileCell> cell = CellOf(passes, best);
  if (!cell) return {};
  return {DecimalNumber(cell->MibPerSecond, 1), GroupedNumber(std::round(cell->Iops)),
          MicrosText(cell->MeanMicros), MicrosText(cell->P99Micros)};
}

// A mixed phase's reads, or its writes, as the cells of the other rows: their share of the
// phase's MiB/s and IOPS; the latency, which the phase measures over all its requests, of both.
std::vector<std::string> MixedCells(const std::vector<TimedPhaseResult>& passes, bool best,
                                    bool reads) {
  if (passes.empty()) return {};
  std::vector<double> rates, iops, means, p99s;
  for (const TimedPhaseResult& pass : passes) {
    const double requests = static_cast<double>(pass.Reads + pass.Writes);
    // The phase has one rate for both kinds, so it is split by requests: 7000 reads and 3000
    // writes at 500 MiB/s give 350 for the reads and 150 for the writes. Without requests the
    // share is 0, which avoids a division by zero.
    const double share =
        requests == 0 ? 0 : static_cast<double>(reads ? pass.Reads : pass.Writes) / requests;
    rates.push_back(pass.MibPerSecond() * share);
    iops.push_back(pass.Iops() * share);
    means.push_back(pass.Latency.MeanMicros());
    p99s.push_back(pass.Latency.PercentileMicros(99));
  }
  // Each figure is picked from its own list, so with `best` the rate and the latency may come from
  // different passes.
  return {DecimalNumber(MedianOrBest(rates, best, true), 1),
          GroupedNumber(std::round(MedianOrBest(iops, best, true))),
          MicrosText(MedianOrBest(means, best, false)),
          MicrosText(MedianOrBest(p99s, best, false))};
}

constexpr const char* kCellHeads[] = {"MiB/s", "IOPS", "Mittel µs", "p99 µs"};

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// "SEQ1M Q8T1": the access, the block ("512B", "4K", "1M" or bytes), "Q" and the requests, "T"
// and the threads; its refusal where a part is wrong.
std::string ReadOwnRow(const std::string& text, TimedPhaseShape& shape) {
  const std::string wrongForm = Quoted(kOwnRowsChoice) + " erwartet Zeilen wie " +
                                Quoted("SEQ1M Q8T1") + " oder " + Quoted("RND4K Q32T1") +
                                ", durch Kommas getrennt, nicht " + Quoted(text) + ".";
  // Only the search uses capitals; the pieces are cut from `text` at the same places, so a row in
  // small letters is found as well.
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t space = upper.find(' ');
  const std::size_t threadsAt = upper.rfind('T');
  // Makes the cuts below valid: the first space comes after "SEQ" or "RND", a "Q" follows it, and
  // the last "T" stands behind that "Q", so no length falls below zero.
  if (upper.size() < 4 || (!upper.starts_with("SEQ") && !upper.starts_with("RND")) ||
      space == std::string::npos || upper.compare(space, 2, " Q") != 0 ||
      threadsAt == std::string::npos || threadsAt < space) {
    return wrongForm;
  }
  // In "SEQ1M Q8T1" the space is at 5 and the "T" at 8: the block is the 2 characters from 3,
  // "1M", the requests the 1 from 7, "8", and the threads the rest from 9, "1".
  std::string block = text.substr(3, space - 3);
  // "512B" becomes "512" and "1MB" becomes "1M"; a lone "B" is kept, so the block is not left
  // empty here.
  if (block.size() > 1 && (block.back() == 'B' || block.back() == 'b')) block.pop_back();
  const std::string requests = text.substr(space + 2, threadsAt - space - 2);
  const std::string threads = text.substr(threadsAt + 1);
  const std::string row = "Zeile " + Quoted(text) + ": ";
  // Each part is read under the name of its command-line option into a plan used only here. After
  // the first refusal the later parts are not looked at, and the message gets the row's text in
  // front.
  TestPlan fields;
  std::string refusal = TakeFieldValue(fields, "--block", "Block", block);
  if (refusal.empty()) refusal = TakeFieldValue(fields, "--queue", "Anfragen", requests);
  if (refusal.empty()) refusal = TakeFieldValue(fields, "--threads", "Threads", threads);
  if (!refusal.empty()) return row + refusal;
  shape = {upper.starts_with("RND") ? Access::Random : Access::Sequential, fields.BlockBytes,
           fields.QueueDepth, fields.Threads, 100};
  if (!BuffersFit(shape.Threads, shape.QueueDepth, shape.BlockBytes)) {
    return row + "Threads × Anfragen × Block ergibt mehr als " +
           std::to_string(kMaxBufferBytes / kMib) + " MByte Puffer.";
  }
  return "";
}

std::string DateText(const os::LocalDateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", time.Date.Day, time.Date.Month,
                time.Date.Year, time.Time.Hour, time.Time.Minute);
  return text;
}

// The file system and its device, and the drive's model where the system names one.
std::string DriveLine(const std::string& path, const std::string& model) {
  // The path goes along so that a memory or pseudo file system holding it is in the list; without
  // it DriveOf could only name a drive further up, or none.
  const std::vector<Drive> drives = ListDrives(path);
  const std::optional<std::size_t> drive = DriveOf(drives, path);
  std::string line =
      drive ? "Laufwerk: " + DriveText(drives[*drive]) + " · Gerät " + drives[*drive].Device
            : "Laufwerk: unbekannt";
  return model.empty() ? line : line + " · Modell " + model;
}

static_assert(kPauseLimit.Default == kProfilePauseSeconds, "the command line's pause");

}  // namespace

// The phases in the order they run; a place in this list is the number a run reports for the
// phase. Each row is read and written once a pass, so 4 rows and 5 passes give 40 places, of which
// OnlyRow and Which may keep a part. Page and run each make the list from the same request, so the
// order must depend on the request alone.
std::vector<ProfileSlot> ProfileSlots(const ProfileRequest& request) {
  const int rows = static_cast<int>(request.Rows.size());
  const int passes = request.Plan.Runs;
  std::vector<ProfileSlot> slots;
  for (int phase = 0; phase < 2 * rows * passes; ++phase) {
    const ProfilePlace place = ProfilePlaceOf(phase, rows, passes);
    const auto row = static_cast<std::size_t>(place.Row);
    if (request.OnlyRow && *request.OnlyRow != row) continue;
    // For a single direction one comparison does both cases: with ReadOnly it keeps the places
    // that read; with WriteOnly the right side is false and it keeps those that write.
    if (request.Which == Transfers::Both || place.Read == (request.Which == Transfers::ReadOnly)) {
      slots.push_back({row, place.Pass, place.Read ? SlotKind::Read : SlotKind::Write});
    }
  }
  // request.Rows does not hold the mixed row, so its index is one past the last: 4 after rows 0 to
  // 3. Its passes come after all others and do not depend on Which.
  const auto mixedRow = static_cast<std::size_t>(rows);
  if (request.MixReadPercent < 0 || rows == 0 ||
      (request.OnlyRow && *request.OnlyRow != mixedRow)) {
    return slots;
  }
  for (int pass = 0; pass < passes; ++pass) slots.push_back({mixedRow, pass, SlotKind::Mixed});
  return slots;
}

OwnRowsRead OwnRowsIn(std::string_view text) {
  OwnRowsRead read;
  std::size_t count = 0;
  // The <= gives an empty text one turn, in which ReadOwnRow refuses it; otherwise it would pass
  // as a list without rows. After the last row `start` is size + 1 and the loop ends.
  for (std::size_t start = 0; start <= text.size(); ++count) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string row = Trimmed(text.substr(start, end - start));
    start = end + 1;
    // In "SEQ1M Q8T1," the second turn finds an empty rest and stops; an empty row between two
    // commas is refused.
    if (row.empty() && end == text.size() && count > 0) break;  // a comma at the end
    TimedPhaseShape shape;
    if (read.Refusal.empty()) read.Refusal = ReadOwnRow(row, shape);
    if (read.Refusal.empty()) read.Rows.push_back(shape);
  }
  if (read.Refusal.empty() && read.Rows.size() > static_cast<std::size_t>(kMostOwnProfileRows)) {
    read.Refusal = Quoted(kOwnRowsChoice) + " erwartet 1 bis " +
                   std::to_string(kMostOwnProfileRows) + " Zeilen, nicht " +
                   std::to_string(read.Rows.size()) + ".";
  }
  // A refusal leaves no rows, not even the good ones before the wrong one; RowsOfSettings adds no
  // mixed row to an empty list.
  if (!read.Refusal.empty()) read.Rows.clear();
  return read;
}

ProfileOutcome RunProfilePage(const ProfileRequest& request, const ProfileCallbacks& callbacks,
                              const StopToken& stop) {
  ProfileOutcome outcome;
  outcome.Started = os::ReadLocalDateTime();
  outcome.Plan = request.Plan;
  const std::vector<ProfileSlot> slots = ProfileSlots(request);
  TimedRunPlan plan;
  plan.Path = request.Plan.Path;
  plan.FileBytes = std::int64_t{request.Plan.Size} * kMib;
  plan.LargestFileBytes = os::LargestFileBytes(request.Plan.Path);
  plan.OverwriteAllowed = request.Plan.Overwrite;
  plan.Direct = request.Plan.Direct;
  plan.Existing = request.Plan.Existing;
  plan.Seconds = request.Plan.Seconds;
  plan.PauseSeconds = request.PauseSeconds;
  plan.Seed = std::random_device()();
  for (const ProfileSlot& slot : slots) {
    const bool mixed = slot.Kind == SlotKind::Mixed;
    // The mixed slot's row index is one past request.Rows, so the phase borrows the last row's
    // shape and differs only in its share of reads. The other phases use their own row's shape
    // with 100 or 0 percent.
    plan.Phases.push_back(mixed ? request.Rows.back() : request.Rows[slot.Row]);
    plan.Phases.back().ReadPercent = mixed                         ? request.MixReadPercent
                                     : slot.Kind == SlotKind::Read ? 100
                                                                   : 0;
  }
  MadeFiles made;
  plan.FileCreated = [&](const MadeFile& file) {
    made.Add(file);
    outcome.Files = std::max(outcome.Files, made.Count());
  };
  // Both carry state from tick to tick: `running` is the last phase reported, `paused` whether the
  // ticks are already in the pause after it. Ticks for phases 0, 0, -1, -1, 1, with no bytes in
  // the pause, call PhaseStarted(0), Paused once and PhaseStarted(1).
  int running = -1;
  bool paused = false;
  plan.Tick = [&](int phase, std::int64_t bytes, double) {
    // Between phases the run ticks with nothing done; the lay-out before the first does not.
    if (phase < 0 && bytes == 0 && running >= 0 && !paused && callbacks.Paused) {
      callbacks.Paused();
    }
    paused = phase < 0 && running >= 0;
    if (phase < 0 || phase == running) return;
    running = phase;
    if (callbacks.PhaseStarted) callbacks.PhaseStarted(phase);
  };
  plan.Measured = [&](int phase, const TimedPhaseResult& result) {
    // "sync" is kept only while nothing else was seen: once a phase ran on another engine, a later
    // "sync" does not replace its name.
    if (outcome.Engine.empty() || result.Engine != "sync") outcome.Engine = result.Engine;
    if (callbacks.Measured) callbacks.Measured(phase, result);
  };
  plan.Stop = &stop;
  // `made` is emptied only by a completed run: one that stops or throws skips that step, so the
  // files it made are still listed there when the function ends.
  RunToEnd(outcome, made, [&] {
    const bool completed = RunTimedPhases(plan);
    outcome.Stopped = !completed;
    if (completed) made = MadeFiles();  // the run deleted them
  });
  return outcome;
}

std::string CacheNoteFor(std::int64_t fileBytes) {
  return PageCacheNote(fileBytes, session_os::PhysicalMemoryBytes(), "ohne " + Quoted("Direkt"));
}

ProfilePage::ProfilePage(ProfilePageView& view) : view_(view) {}

// The fields are filled before DirectToggled and PresetChosen, which read them back from the view,
// and preset_ is set before SetRunning, which asks OwnRowsChosen.
void ProfilePage::Open() {
  std::vector<std::string> presets;
  for (const ProfilePreset& preset : ProfilePresets()) presets.emplace_back(preset.Name);
  // Comes after the presets, so its index equals their number; PresetChosen and OwnRowsChosen
  // count on that.
  presets.emplace_back(kOwnRowsChoice);
  view_.ShowChoices(ProfileControl::Preset, presets, 0);
  std::vector<std::string> transfers(std::begin(kTransferChoices), std::end(kTransferChoices));
  view_.ShowChoices(ProfileControl::Transfers, transfers, 0);
  std::string ownRows;
  for (const ProfileRow& row : PresetRows(std::string(ProfilePresets().front().Word))) {
    ownRows += (ownRows.empty() ? "" : ", ") + row.Name;
  }
  view_.SetText(ProfileControl::OwnRows, ownRows);
  view_.SetText(ProfileControl::TestSize, std::to_string(kProfileSizeLimit.Default));
  view_.SetText(ProfileControl::Passes, std::to_string(kProfileRunsLimit.Default));
  view_.SetText(ProfileControl::Seconds, GermanNumber(kSecondsLimit.Default));
  view_.SetText(ProfileControl::Pause, GermanNumber(kPauseLimit.Default));
  view_.SetText(ProfileControl::MixShare, std::to_string(kMixLimit.Default));
  view_.SetChecked(ProfileControl::Direct, true);
  DirectToggled();
  PresetChosen(0);
  SetRunning(false);
  view_.SetEnabled(ProfileControl::Copy, false);
  view_.SetEnabled(ProfileControl::SavePicture, false);
}

void ProfilePage::PresetChosen(int index) {
  if (running_ || index < 0 || static_cast<std::size_t>(index) > ProfilePresets().size()) return;
  preset_ = static_cast<std::size_t>(index);
  view_.SetEnabled(ProfileControl::OwnRows, OwnRowsChosen());
  TakeRows(RowsOfSettings());
}

void ProfilePage::RowsEdited() {
  if (running_) return;
  WantedRows wanted = RowsOfSettings();
  // A half-typed row leaves the table as it is and gives no message; ValidRequest reports the
  // refusal when a run is started.
  if (wanted.Refusal.empty()) TakeRows(std::move(wanted));
}

bool ProfilePage::OwnRowsChosen() const { return preset_ == ProfilePresets().size(); }

// The preset's rows or those set by hand, and the mixed row where it is asked for; where the
// rows set by hand are wrong, the rows shown stay.
ProfilePage::WantedRows ProfilePage::RowsOfSettings() const {
  WantedRows wanted;
  if (OwnRowsChosen()) {
    OwnRowsRead own = OwnRowsIn(view_.Text(ProfileControl::OwnRows));
    wanted.Rows = ProfileRowsOf(own.Rows);
    wanted.Refusal = std::move(own.Refusal);
  } else {
    wanted.Rows = PresetRows(std::string(ProfilePresets()[preset_].Word));
  }
  if (!view_.Checked(ProfileControl::Mixed) || wanted.Rows.empty()) return wanted;
  TestPlan share;
  const std::string refusal = TakeFieldValue(share, "--mix", SpecOf(ProfileControl::MixShare).Label,
                                             view_.Text(ProfileControl::MixShare));
  if (!refusal.empty()) {
    if (wanted.Refusal.empty()) wanted.Refusal = refusal;
    return wanted;
  }
  // With a last row "RND4K Q32T1" and a share of 70 the mixed row has the same block, requests and
  // threads, and a name that ends in "Mix 70 %".
  TimedPhaseShape shape = wanted.Rows.back().Shape;
  shape.ReadPercent = share.MixReadPercent;
  wanted.Rows.push_back(
      {PhaseName(shape) + " Mix " + std::to_string(shape.ReadPercent) + " %", shape, {}, {}});
  wanted.Mixed = true;
  return wanted;
}

// The rows, with their starts; rows that are already shown keep their figures.
void ProfilePage::TakeRows(WantedRows wanted) {
  // Rows count as the same by name and order. The mixed row's name holds its share, so 70 changed
  // to 50 replaces the list, and with it the figures of all rows.
  const auto same = [](const ProfileRow& a, const ProfileRow& b) { return a.Name == b.Name; };
  if (!std::equal(rows_.begin(), rows_.end(), wanted.Rows.begin(), wanted.Rows.end(), same) ||
      mixed_ != wanted.Mixed) {
    rows_ = std::move(wanted.Rows);
    mixed_ = wanted.Mixed;
  }
  ShowRows(std::nullopt);
  std::vector<std::string> starts;
  for (std::size_t row = 0; row < rows_.size() && row < kRowStarts; ++row) {
    starts.push_back(RowStartLabel(row, rows_[row].Name));
  }
  view_.ShowRowStarts(starts);
}

void ProfilePage::DirectToggled() {
  const std::optional<int> size =
      WholeNumberIn(kProfileSizeLimit, view_.Text(ProfileControl::TestSize));
  // The note needs some size even while the field holds a wrong one; the default serves, and the
  // refusal waits for ValidRequest.
  const std::int64_t bytes = std::int64_t{size.value_or(kProfileSizeLimit.Default)} * kMib;
  view_.SetText(ProfileControl::CacheNote,
                view_.Checked(ProfileControl::Direct) ? "" : CacheNoteFor(bytes));
}

// Checks the fields one after another and stops at the first refusal, which Refuse shows. Rows,
// OnlyRow and MixReadPercent are not set here; Start fills them from rows_ and the button clicked.
std::optional<ProfileRequest> ProfilePage::ValidRequest() {
  const std::string sizeText = view_.Text(ProfileControl::TestSize);
  const std::optional<int> size = WholeNumberIn(kProfileSizeLimit, sizeText);
  if (!size) {
    Refuse(WrongCountText(SpecOf(ProfileControl::TestSize).Label, kProfileSizeLimit.Least,
                          kProfileSizeLimit.Most, sizeText));
    return std::nullopt;
  }
  const std::string passesText = view_.Text(ProfileControl::Passes);
  const std::optional<int> passes = WholeNumberIn(kProfileRunsLimit, passesText);
  if (!passes) {
    Refuse(WrongCountText(SpecOf(ProfileControl::Passes).Label, kProfileRunsLimit.Least,
                          kProfileRunsLimit.Most, passesText));
    return std::nullopt;
  }
  const std::string secondsText = view_.Text(ProfileControl::Seconds);
  const std::optional<double> seconds = SecondsIn(kSecondsLimit, secondsText);
  if (!seconds) {
    Refuse(Quoted(SpecOf(ProfileControl::Seconds).Label) + " erwartet Sekunden von " +
           RangeText(kSecondsLimit) + ", nicht " + Quoted(secondsText) + ".");
    return std::nullopt;
  }
  const std::string pauseText = view_.Text(ProfileControl::Pause);
  const std::optional<double> pause = SecondsIn(kPauseLimit, pauseText);
  if (!pause) {
    Refuse(Quoted(SpecOf(ProfileControl::Pause).Label) + " erwartet Sekunden von " +
           RangeText(kPauseLimit) + ", nicht " + Quoted(pauseText) + ".");
    return std::nullopt;
  }
  const std::string path = view_.TestFilePath();
  if (const std::string refusal = TestPathRefusal(path); !refusal.empty()) {
    Refuse(refusal);
    return std::nullopt;
  }
  WantedRows wanted = RowsOfSettings();
  if (!wanted.Refusal.empty()) {
    Refuse(wanted.Refusal);
    return std::nullopt;
  }
  // Start takes the shapes from rows_, so the rows shown and the rows measured have to be the same
  // list from here on.
  TakeRows(std::move(wanted));
  ProfileRequest request;
  request.Plan.Path = path;
  request.Plan.Profile = true;
  request.Plan.Size = *size;
  request.Plan.SizeText = std::to_string(*size);
  request.Plan.SizeGiven = true;
  request.Plan.Seconds = *seconds;
  request.Plan.SecondsGiven = true;
  request.Plan.Direct = view_.Checked(ProfileControl::Direct);
  request.Plan.CacheAsked = !request.Plan.Direct;
  request.Plan.Runs = *passes;
  request.Plan.RunsGiven = true;
  request.Plan.Best = view_.Checked(ProfileControl::Best);
  request.PauseSeconds = *pause;
  request.OwnRows = OwnRowsChosen();
  // With own rows chosen preset_ is one past the presets, so it may serve as an index only behind
  // this test.
  if (!request.OwnRows) request.Plan.Preset = ProfilePresets()[preset_].Word;
  request.Plan.PresetGiven = true;
  if (const std::string error = CheckAccessOptions(request.Plan); !error.empty()) {
    Refuse(error);
    return std::nullopt;
  }
  const int which = view_.Chosen(ProfileControl::Transfers);
  // The numbers are places in kTransferChoices: 1 is reading only, 2 writing only, and any other
  // value both. A new order there needs one here.
  request.Which = which == 1   ? Transfers::ReadOnly
                  : which == 2 ? Transfers::WriteOnly
                               : Transfers::Both;
  return request;
}

void ProfilePage::Refuse(const std::string& refusal) {
  view_.SetText(ProfileControl::Progress, "");
  view_.ShowResults({refusal});
}

void ProfilePage::StartAllClicked() { Start(std::nullopt); }

void ProfilePage::RowStartClicked(std::size_t row) { Start(row); }

void ProfilePage::Start(std::optional<std::size_t> onlyRow) {
  if (running_) return;
  std::optional<ProfileRequest> request = ValidRequest();
  // The row is tested after ValidRequest, as TakeRows may have made the list shorter than it was
  // at the click.
  if (!request || (onlyRow && *onlyRow >= rows_.size())) return;
  // A test truncates its file and deletes it: someone's document would be lost unasked.
  request->Plan.Existing = TakeoverSeen(request->Plan.Path);
  const std::uint64_t bytes = request->Plan.Existing.Bytes;
  // An empty file is taken over without a question, as it holds nothing to lose. A "no" leaves
  // before any figures are cleared or last_ is dropped.
  if (request->Plan.Existing.What == os::Takeover::Kind::FileOfSize && bytes > 0 &&
      !view_.AskYesNo(OverwriteQuestion(ShownPath(request->Plan.Path), ByteCount(bytes)))) {
    return;
  }
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (!onlyRow || *onlyRow == row) rows_[row] = {rows_[row].Name, rows_[row].Shape, {}, {}};
    // All plain rows go along even when only one is started, because slots find their shape by the
    // row's index. The mixed row is left out, as ProfileSlots adds it from MixReadPercent.
    if (!mixed_ || row + 1 < rows_.size()) request->Rows.push_back(rows_[row].Shape);
  }
  if (mixed_) request->MixReadPercent = rows_.back().Shape.ReadPercent;
  request->OnlyRow = onlyRow;
  request_ = request;
  last_.reset();
  // Made from the finished request, as RunProfilePage does, so that its phase numbers fit slots_.
  slots_ = ProfileSlots(*request);
  driveLine_ = DriveLine(request->Plan.Path, view_.DriveIdentityOf(request->Plan.Path).Model);
  // Has to come before StartRun: PhaseStarted and Measured drop what arrives while running_ is
  // false.
  SetRunning(true);
  view_.ShowResults({});
  view_.SetText(ProfileControl::Progress, "Lege die Testdatei an …");
  view_.StartRun(*request);
}

void ProfilePage::StopClicked() {
  if (!running_ || stopping_) return;
  // running_ stays true until Finished, so the settings remain locked and results still arriving
  // are taken; stopping_ keeps later phases and pauses from overwriting the text below.
  stopping_ = true;
  view_.RequestStop();
  view_.SetEnabled(ProfileControl::Stop, false);
  view_.SetText(ProfileControl::Progress, "Wird beendet …");
}

void ProfilePage::CopyClicked() {
  if (running_ || !last_) return;
  std::string text;
  for (const std::string& line : ResultText()) text += line + "\n";
  view_.CopyText(text);
}

// The picture holds what "Kopieren" copies; the result box says where it went.
void ProfilePage::SavePictureClicked() {
  if (running_ || !last_) return;
  const std::optional<std::string> path = view_.ChoosePicturePath();
  if (!path) return;
  // The picture gets these lines before the message about saving is added, which therefore appears
  // in the result box but not in the picture.
  std::vector<std::string> lines = ResultText();
  OutputFile picture(*path);
  const std::string named = "Die Datei " + Quoted(ShownPath(*path));
  if (const std::string refusal = OutputRefusal(picture, named, last_->Plan.Path);
      !refusal.empty()) {
    lines.push_back(refusal);
  } else if (const std::string png = view_.PicturePng(lines); png.empty()) {
    // A toolkit that could not encode the picture leaves no empty file behind.
    lines.push_back(named + " ließ sich nicht schreiben: Das Bild ließ sich nicht erzeugen.");
  } else if (!picture.Commit(png)) {
    lines.push_back(named + " ließ sich nicht schreiben: " + picture.Error() + ".");
  } else {
    lines.push_back("Gespeichert: " + ShownPath(*path));
  }
  view_.ShowResults(lines);
}

void ProfilePage::PhaseStarted(int slot) {
  // A report that comes after Finished or fits no slot is dropped, since the slot's row is used as
  // an index.
  if (!running_ || slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return;
  const ProfileSlot& at = slots_[static_cast<std::size_t>(slot)];
  std::string text = rows_[at.Row].Name;
  if (at.Kind != SlotKind::Mixed) text += at.Kind == SlotKind::Read ? " Lesen" : " Schreiben";
  if (request_->Plan.Runs > 1) {
    text = "Durchgang " + std::to_string(at.Pass + 1) + " von " +
           std::to_string(request_->Plan.Runs) + " · " + text;
  }
  if (!stopping_) view_.SetText(ProfileControl::Progress, text + " …");
  ShowRows(at);
}

void ProfilePage::Paused() {
  if (running_ && !stopping_)
    view_.SetText(ProfileControl::Progress, "Pause zwischen den Phasen …");
}

void ProfilePage::Measured(int slot, const TimedPhaseResult& result) {
  if (!running_ || slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return;
  const ProfileSlot& at = slots_[static_cast<std::size_t>(slot)];
  ProfileRow& row = rows_[at.Row];
  (at.Kind == SlotKind::Write ? row.Writes : row.Reads).push_back(result);  // mixed: as reads
  // ShowRows comes first: ResultText prints table_, which only ShowRows rebuilds. It also takes
  // away the mark of the phase just done.
  ShowRows(std::nullopt);
  view_.ShowResults(ResultText());
}

void ProfilePage::Finished(ProfileOutcome outcome) {
  SetRunning(false);
  ShowRows(std::nullopt);
  view_.SetText(ProfileControl::Progress, outcome.Failure   ? "Fehlgeschlagen."
                                          : outcome.Stopped ? "Abgebrochen."
                                                            : "Fertig.");
  last_ = std::move(outcome);
  view_.ShowResults(ResultText());
  // SetRunning above found last_ still empty and disabled both buttons, so they are enabled here
  // once the outcome is stored.
  view_.SetEnabled(ProfileControl::Copy, true);
  view_.SetEnabled(ProfileControl::SavePicture, true);
}

void ProfilePage::SetRunning(bool running) {
  const bool changed = running != running_;
  running_ = running;
  stopping_ = false;
  const ProfileControl next = running ? ProfileControl::Stop : ProfileControl::StartAll;
  // The next button is enabled and focused before the other is disabled below, so the keyboard
  // focus does not sit on a disabled button. A call that changes nothing leaves the focus alone.
  view_.SetEnabled(next, true);
  if (changed) view_.Focus(next);
  for (const ProfileControl control :
       {ProfileControl::Preset, ProfileControl::TestSize, ProfileControl::Passes,
        ProfileControl::Seconds, ProfileControl::Pause, ProfileControl::Best,
        ProfileControl::Direct, ProfileControl::Transfers, ProfileControl::Mixed,
        ProfileControl::MixShare, ProfileControl::StartAll}) {
    view_.SetEnabled(control, !running);
  }
  view_.SetEnabled(ProfileControl::OwnRows, !running && OwnRowsChosen());
  for (std::size_t row = 0; row < kRowStarts; ++row) view_.SetEnabled(RowStart(row), !running);
  view_.SetEnabled(ProfileControl::Stop, running);
  view_.SetEnabled(ProfileControl::Copy, !running && last_.has_value());
  view_.SetEnabled(ProfileControl::SavePicture, !running && last_.has_value());
}

void ProfilePage::ShowRows(std::optional<ProfileSlot> running) {
  table_.Header = {"Test"};
  for (const char* transfer : {"Lesen", "Schreiben"}) {
    for (const char* head : kCellHeads) table_.Header.push_back(std::string(transfer) + " " + head);
  }
  table_.Rows.clear();
  // The choice made at the last start counts, not the box's present state, so the figures agree
  // with SettingsLine.
  const bool best = request_ && request_->Plan.Best;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    const ProfileRow& row = rows_[index];
    const bool mixed = mixed_ && index + 1 == rows_.size();
    std::vector<ProfileCell> cells{{row.Name, false}};
    for (const bool read : {true, false}) {
      // A mixed row has its passes under Reads; both halves are worked out from them.
      const std::vector<TimedPhaseResult>& passes = read || mixed ? row.Reads : row.Writes;
      const bool marked =
          running && running->Row == index && (mixed || (running->Kind == SlotKind::Read) == read);
      // Fills the half with four cells, to match the header of 1 + 2 × 4 = 9 columns. A half that
      // has figures from earlier passes keeps them while it is marked as running.
      if (passes.empty()) {
        for (std::size_t cell = 0; cell < std::size(kCellHeads); ++cell) {
          cells.push_back({marked ? "…" : "–", marked});
        }
        continue;
      }
      for (std::string& text : mixed ? MixedCells(passes, best, read) : ResultCells(passes, best)) {
        cells.push_back({std::move(text), marked});
      }
    }
    table_.Rows.push_back(std::move(cells));
  }
  view_.ShowTable(table_);
}

// As the command line's head of the table, in the page's words.
std::string ProfilePage::SettingsLine() const {
  const TestPlan& plan = request_->Plan;
  const int runs = plan.Runs;
  std::string line =
      (request_->OwnRows ? std::string(kOwnRowsChoice)
                         : "Voreinstellung " + Quoted(PresetNamed(plan.Preset).Name)) +
      ", Testdatei " + GroupedNumber(plan.Size) + " MByte, je Phase " + GermanNumber(plan.Seconds) +
      " s, ";
  if (request_->PauseSeconds != kPauseLimit.Default) {
    line += "Pause " + GermanNumber(request_->PauseSeconds) + " s, ";
  }
  line += runs == 1 ? "1 Durchgang"
                    : std::string(plan.Best ? "Bestwerte" : "Median") + " aus " +
                          std::to_string(runs) + " Durchgängen";
  line += plan.Direct ? ", Direkt" : ", ohne Direkt";
  if (request_->Which != Transfers::Both) {
    line += request_->Which == Transfers::ReadOnly ? ", nur Lesen" : ", nur Schreiben";
  }
  if (request_->OnlyRow) line += ", nur " + rows_[*request_->OnlyRow].Name;
  return line + ".";
}

// The rows as a monospaced text: two heads, the transfer's and the cells' with their units.
std::vector<std::string> ProfilePage::TableText() const {
  std::size_t names = kNameColumns;
  for (const std::vector<ProfileCell>& row : table_.Rows) {
    names = std::max(names, Columns(row.front().Text) + 1);
  }
  std::string groups = PaddedRight("", names);
  std::string heads = PaddedRight(table_.Header.front(), names);
  for (const char* transfer : {"Lesen", "Schreiben"}) {
    // A group spans its four cells, 4 × 10 = 40 columns. Each cell is a space and 9 columns set to
    // the right, so with names of 12 columns a line takes 12 + 2 × 40 = 92.
    groups += PaddedRight("  " + std::string(transfer), kCellColumns * std::size(kCellHeads));
    for (const char* head : kCellHeads) heads += " " + PaddedLeft(head, kCellColumns - 1);
  }
  while (!groups.empty() && groups.back() == ' ') groups.pop_back();
  std::vector<std::string> lines{groups, heads};
  for (const std::vector<ProfileCell>& row : table_.Rows) {
    std::string line = PaddedRight(row.front().Text, names);
    for (std::size_t cell = 1; cell < row.size(); ++cell) {
      line += " " + PaddedLeft(row[cell].Text,
                               kCellColumns - 1);  // apart also where a cell fills its width
    }
    lines.push_back(line);
  }
  return lines;
}

// What a person pastes into a forum post: where and when, how, the table, and what went wrong.
std::vector<std::string> ProfilePage::ResultText() const {
  // Needs request_, so it is called only after a start. During a run last_ is empty: the date and
  // the lines on how the run ended are left out until Finished has stored the outcome.
  std::vector<std::string> lines{driveLine_, "Datei: " + ShownPath(request_->Plan.Path)};
  if (last_) lines.push_back("Datum: " + DateText(last_->Started));
  lines.push_back(SettingsLine());
  lines.push_back(
      "Einheiten: MiB/s (1 MiB = 1.048.576 Bytes); Latenz in µs, im Mittel und p99, unter der 99 "
      "von 100 Anfragen blieben.");
  for (std::string& line : TableText()) lines.push_back(std::move(line));
  if (mixed_) {
    lines.push_back(rows_.back().Name + ": Lese- und Schreibanfragen zugleich, " +
                    std::to_string(rows_.back().Shape.ReadPercent) +
                    " % davon Lesen; die Latenz gilt für alle Anfragen der Zeile.");
  }
  if (!request_->Plan.Direct) {
    if (const std::string note = CacheNoteFor(std::int64_t{request_->Plan.Size} * kMib);
        !note.empty()) {
      lines.push_back(note);
    }
  }
  if (!last_) return lines;
  if (last_->Failure) {
    lines.push_back(FailureLine(last_->Plan, *last_->Failure,
                                "Dieses Dateisystem kann den Cache nicht umgehen (Direkt)."));
  }
  if (last_->Stopped) lines.push_back("Abgebrochen.");
  for (std::string& line : LeftoverLines(*last_, "")) lines.push_back(std::move(line));
  return lines;
}

}  // namespace durchsatz::toolbox
