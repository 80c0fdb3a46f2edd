#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/stop_token.h"
#include "os/drive_identity.h"
#include "os/os.h"
#include "session/plan/profile_presets.h"
#include "session/plan/test_plan.h"
#include "session/run_end.h"
#include "toolbox/profile_page_controls.h"
#include "transfers/drive_profile.h"

namespace durchsatz::toolbox {

enum class Transfers { Both, ReadOnly, WriteOnly };

// What the page asks to be measured: the plan's file, size, seconds, cache bypass, preset,
// passes (Runs) and whether the best is shown; whether reads, writes or both are measured; the
// table's rows, each read and written, whether they were set by hand, the mixed row's share of
// reads (MixReadPercent, -1 for none), and whether one row's own start measures that row alone.
// The mixed row follows the others and measures the last one's shape.
struct ProfileRequest {
  TestPlan Plan;
  Transfers Which = Transfers::Both;
  std::vector<TimedPhaseShape> Rows;
  bool OwnRows = false;
  int MixReadPercent = -1;
  double PauseSeconds = kPauseLimit.Default;  // between two phases
  std::optional<std::size_t> OnlyRow;
};

enum class SlotKind { Read, Write, Mixed };

// One phase of the page's run: the row of the table it fills (from 0), its pass (from 0) and
// what it does.
struct ProfileSlot {
  std::size_t Row = 0;
  int Pass = 0;
  SlotKind Kind = SlotKind::Read;
};

// The phases the request measures, in the session's order (ProfilePlaceOf): every pass of the
// reads, then every pass of the writes, then the mixed row's passes.
std::vector<ProfileSlot> ProfileSlots(const ProfileRequest& request);

// The rows that "Eigene Zeilen" names ("SEQ1M Q8T1, RND4K Q32T1"), each read and written;
// or the refusal, in the words of the command line's usage errors.
struct OwnRowsRead {
  std::vector<TimedPhaseShape> Rows;
  std::string Refusal;
};
OwnRowsRead OwnRowsIn(std::string_view text);

struct ProfileOutcome : RunEnd {
  TestPlan Plan;  // as run
  os::LocalDateTime Started{};
  bool Stopped = false;
};

// Reached from the run's thread: a phase began (its index in ProfileSlots) or was measured, or
// the pause before the next phase began.
struct ProfileCallbacks {
  std::function<void(int slot)> PhaseStarted;
  std::function<void()> Paused;
  std::function<void(int slot, const TimedPhaseResult& result)> Measured;
};

// Lays out the test file, runs the slots on it and removes it, also after a failure or a stop
// (`stop`, read at every completed request). Runs on the caller's thread.
ProfileOutcome RunProfilePage(const ProfileRequest& request, const ProfileCallbacks& callbacks,
                              const StopToken& stop);

// A cell of the table; the one whose phase runs is marked.
struct ProfileCell {
  std::string Text;
  bool Running = false;
  bool operator==(const ProfileCell&) const = default;
};

// The table as shown: the header with each column's unit, then a line per row.
struct ProfileTable {
  std::vector<std::string> Header;
  std::vector<std::vector<ProfileCell>> Rows;
};

// What a toolkit does for the profile page. Texts are UTF-8.
class ProfilePageView {
 public:
  virtual ~ProfilePageView() = default;

  virtual std::string Text(ProfileControl control) const = 0;
  virtual void SetText(ProfileControl control, const std::string& text) = 0;
  virtual bool Checked(ProfileControl control) const = 0;
  virtual void SetChecked(ProfileControl control, bool checked) = 0;
  virtual void SetEnabled(ProfileControl control, bool enabled) = 0;
  // The rows' starts: the first keyedLabels.size() shown with these labels ('&' before the
  // access key) and named by them without the '&', the others hidden.
  virtual void ShowRowStarts(const std::vector<std::string>& keyedLabels) = 0;
  virtual void Focus(ProfileControl) {}
  // A choice's entries and the one chosen; Chosen gives it back, -1 where none is.
  virtual void ShowChoices(ProfileControl control, const std::vector<std::string>& entries,
                           int chosen) = 0;
  virtual int Chosen(ProfileControl control) const = 0;
  // The test file, as the window's "Datei" gives it.
  virtual std::string TestFilePath() const = 0;
  // What the system tells of the drive that holds `path`.
  virtual os::DriveIdentity DriveIdentityOf(const std::string& path) const {
    return os::IdentifyDrive(path);
  }
  // "Ja" and "Nein", "Nein" the default. True for "Ja".
  virtual bool AskYesNo(const std::string& question) = 0;
  // Runs RunProfilePage on a thread of its own and hands PhaseStarted, Measured and the end
  // back to the page on the window's thread.
  virtual void StartRun(const ProfileRequest& request) = 0;
  virtual void RequestStop() = 0;
  virtual void ShowTable(const ProfileTable& table) = 0;
  virtual void ShowResults(const std::vector<std::string>& lines) = 0;
  virtual void CopyText(const std::string& text) = 0;
  // Where "Bild speichern …" goes, the dialog having asked before it replaces a file; or
  // std::nullopt.
  virtual std::optional<std::string> ChoosePicturePath() = 0;
  // The lines drawn as a picture, the bytes of a PNG file; empty where none could be made.
  virtual std::string PicturePng(const std::vector<std::string>& lines) = 0;
};

// What the profile page does, whatever draws it.
class ProfilePage {
 public:
  explicit ProfilePage(ProfilePageView& view);

  // The defaults: the first preset, 1 GiB, the profile's passes and seconds, Direkt, reading
  // and writing.
  void Open();
  // A preset, or after them "Eigene Zeilen"; the table takes its rows.
  void PresetChosen(int index);
  // "Eigene Zeilen", "Gemischte Zeile" or "Leseanteil" changed: where they are valid, the table
  // takes the rows they give.
  void RowsEdited();
  void DirectToggled();
  void StartAllClicked();
  // The start of row `row` (from 0): that row alone, with the page's settings.
  void RowStartClicked(std::size_t row);
  void StopClicked();
  void CopyClicked();
  void SavePictureClicked();
  void PhaseStarted(int slot);
  void Paused();
  void Measured(int slot, const TimedPhaseResult& result);
  void Finished(ProfileOutcome outcome);

  bool Running() const { return running_; }
  const ProfileTable& Table() const { return table_; }

 private:
  void Start(std::optional<std::size_t> onlyRow);
  std::optional<ProfileRequest> ValidRequest();
  void Refuse(const std::string& refusal);
  void SetRunning(bool running);
  bool OwnRowsChosen() const;
  struct WantedRows {
    std::vector<ProfileRow> Rows;
    bool Mixed = false;
    std::string Refusal;
  };
  WantedRows RowsOfSettings() const;
  void TakeRows(WantedRows wanted);
  void ShowRows(std::optional<ProfileSlot> running);
  std::string SettingsLine() const;
  std::vector<std::string> TableText() const;
  std::vector<std::string> ResultText() const;

  ProfilePageView& view_;
  std::size_t preset_ = 0;  // the rows' preset, as PresetChosen last took it, or kOwnRowsChoice
  std::vector<ProfileRow> rows_;
  bool mixed_ = false;  // the last row is the mixed one
  std::vector<ProfileSlot> slots_;
  std::optional<ProfileRequest> request_;  // of the run that goes or went last
  std::optional<ProfileOutcome> last_;
  std::string driveLine_;  // of the run's test file, as the run began
  ProfileTable table_;
  bool running_ = false;
  bool stopping_ = false;
};

// Ohne "Direkt": the command line's note that the page cache may serve the requests, in the
// page's words; empty where the file does not fit into memory.
std::string CacheNoteFor(std::int64_t fileBytes);

}  // namespace durchsatz::toolbox
