/*
 * Checks the toolbox's table of controls through AccessKey and Controls. The first test feeds
 * hand-made entries to AccessKey to fix its rule. The other two walk the real table, so a control
 * added there is covered without a change here.
 */
#include "toolbox/toolbox_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace durchsatz::toolbox {
namespace {

// Kinds not listed here must have no access key, so a new kind that takes input has to be added.
bool Operated(ControlKind kind) {
  return kind == ControlKind::Choice || kind == ControlKind::Edit || kind == ControlKind::Button ||
         kind == ControlKind::Number || kind == ControlKind::Check;
}

// Removes the first mark only; a second one would stay and fail the comparison with the plain
// label.
std::string WithoutMark(std::string keyed) {
  if (const auto mark = keyed.find('&'); mark != std::string::npos) keyed.erase(mark, 1);
  return keyed;
}

TEST(ToolboxControls, AccessKeyIsTheLetterAfterTheMark) {
  struct Case {
    const char* keyed;
    char key;
  };
  // Letters come back in lower case; an end of text, a digit or an umlaut after the mark gives 0.
  const Case cases[] = {
      {"&Start", 's'}, {"St&opp", 'o'}, {"Spei&chern …", 'c'}, {"Start", 0},
      {"", 0},         {"Stopp&", 0},   {"&Ärger", 0},         {"&1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyed);
    const ControlEntry entry{Control::Start, ControlKind::Button, "", "", true, c.keyed, ""};
    EXPECT_EQ(AccessKey(entry), c.key);
  }
}

TEST(ToolboxControls, EveryOperatedControlHasItsOwnAccessKeyInItsLabel) {
  std::map<char, const char*> owner;
  for (const ControlEntry& entry : Controls()) {
    SCOPED_TRACE(entry.AccessibleName);
    EXPECT_EQ(WithoutMark(entry.KeyedLabel), entry.Label);
    if (!Operated(entry.Kind)) {
      EXPECT_EQ(AccessKey(entry), 0);
      continue;
    }
    const char key = AccessKey(entry);
    ASSERT_NE(key, 0);
    // emplace keeps the earlier entry, so on a clash the message names the control that took the
    // key first.
    const auto [taken, fresh] = owner.emplace(key, entry.AccessibleName);
    EXPECT_TRUE(fresh) << "'" << key << "' also opens " << taken->second;
  }
}

TEST(ToolboxControls, EveryControlIsDescribedInOneSentence) {
  for (const ControlEntry& entry : Controls()) {
    SCOPED_TRACE(entry.AccessibleName);
    const std::string description = entry.Description;
    // Has to stop the test on failure, since back() below needs a non-empty string.
    ASSERT_GT(description.size(), 10u);
    EXPECT_EQ(description.find('\n'), std::string::npos);
    EXPECT_EQ(description.back(), '.');
    EXPECT_NE(description, entry.AccessibleName);
  }
}

}  // namespace
}  // namespace durchsatz::toolbox
