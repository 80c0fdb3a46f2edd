#pragma once

#include <span>

#include "toolbox/toolbox_controls.h"

namespace durchsatz::toolbox {

// The comparison page's controls, in the order Tab visits them.
enum class CompareControl {
  Runs,
  First,
  Second,
  Compare,
  Remove,
  Drive,
  Row,
  ShowHistory,
  Copy,
  SavePicture,
  Chart,
  Results,
};

// As ControlEntry, for the page's controls.
struct CompareControlEntry {
  CompareControl Id;
  ControlKind Kind;
  const char* Label;
  const char* AccessibleName;
  bool TabStop;
  const char* KeyedLabel;
  const char* Description;
};

// Every control of the page once, in tab order; each view builds the page from this table.
std::span<const CompareControlEntry> CompareControls();
const CompareControlEntry& SpecOf(CompareControl control);
char AccessKey(const CompareControlEntry& entry);

inline constexpr const char* kCompareTabLabel = "Vergleich";
inline constexpr const char* kCompareTabKeyedLabel = "&Vergleich";

}  // namespace durchsatz::toolbox
