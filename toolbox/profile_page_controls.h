#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "session/plan/test_plan.h"
#include "toolbox/toolbox_controls.h"

namespace durchsatz::toolbox {

// The profile page's controls, in the order Tab visits them.
enum class ProfileControl {
  Preset,
  OwnRows,
  TestSize,
  Passes,
  Seconds,
  Pause,
  Best,
  Direct,
  Transfers,
  Mixed,
  MixShare,
  StartAll,
  Stop,
  RowStart1,  // one start per row of the table, as many as kRowStarts
  RowStart2,
  RowStart3,
  RowStart4,
  RowStart5,
  RowStart6,
  RowStart7,
  RowStart8,
  RowStart9,
  Copy,
  SavePicture,
  CacheNote,
  Progress,
  Table,
  Results,
};

// As ControlEntry, for the page's controls.
struct ProfileControlEntry {
  ProfileControl Id;
  ControlKind Kind;
  const char* Label;
  const char* AccessibleName;
  bool TabStop;
  const char* KeyedLabel;
  const char* Description;
};

// Every control of the page once, in tab order; each view builds the page from this table.
std::span<const ProfileControlEntry> ProfileControls();
const ProfileControlEntry& SpecOf(ProfileControl control);
// As the window's AccessKey; the rows' starts take the digits 1 to 9.
char AccessKey(const ProfileControlEntry& entry);

// The start of row `row` (from 0), and the row a control starts; std::nullopt for any other.
// Each row set by hand and the mixed row have one.
inline constexpr std::size_t kRowStarts = kMostOwnProfileRows + 1;
ProfileControl RowStart(std::size_t row);
std::optional<std::size_t> RowOfStart(ProfileControl control);
// "&1 SEQ1M Q8T1 starten": what row `row`'s start shows, its digit the access key.
std::string RowStartLabel(std::size_t row, std::string_view rowName);

// The page's tab beside the window's other test, each with its access key.
inline constexpr const char* kProfileTabLabel = "Profil";
inline constexpr const char* kProfileTabKeyedLabel = "Pro&fil";
inline constexpr const char* kTestTabKeyedLabel = "&Einzeltest";

// "Voreinstellung" offers the session's presets, then the rows set by hand in "Eigene Zeilen".
inline constexpr const char* kOwnRowsChoice = "Eigene Zeilen";

// What is measured, in the order offered.
inline constexpr const char* kTransferChoices[] = {"Lesen und Schreiben", "Nur Lesen",
                                                   "Nur Schreiben"};

}  // namespace durchsatz::toolbox
