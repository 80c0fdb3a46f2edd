/*
 * Checks the comparison page inside a shown, active ToolboxWindow whose history holds two records.
 * The fixture points XDG_DATA_HOME at a temporary folder and appends the records before it
 * constructs the window, so the window starts on a filled history. Two tests walk the table from
 * CompareControls() and hold each entry against the live widget, and the third clicks the compare
 * button and reads the chart and the result text.
 */
#include "ui/compare_page_view.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "history/record.h"
#include "history/store.h"
#include "tests/support/temp_folder.h"
#include "toolbox/compare_page_controls.h"
#include "ui/chart_widget.h"
#include "ui/toolbox_window.h"

namespace {

using durchsatz::toolbox::CompareControl;
using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlKind;

// Walks the accessibility tree depth first, a parent's name before those of its children; a null
// interface just ends its branch.
void CollectNames(QAccessibleInterface* node, std::vector<QString>& names) {
  if (node == nullptr) return;
  names.push_back(node->text(QAccessible::Name));
  for (int child = 0; child < node->childCount(); ++child) CollectNames(node->child(child), names);
}

// With a single pass per run, min, median and max all equal its rate. Writing stays at 40, so two
// runs differ in `read` and their start alone.
std::string RunJson(const std::string& started, double read) {
  const std::string r = std::to_string(read);
  return R"({"program":"durchsatz","path":"/media/t.dat","started":")" + started +
         R"(","size_mib":1000,"mode":{"sync":false,"direct":true},"device":"/dev/sdb1",)"
         R"("runs":[{"write":{"seconds":1,"mib_per_s":40},"read":{"seconds":1,"mib_per_s":)" +
         r + R"(}}],"write":{"min":40,"median":40,"max":40},"read":{"min":)" + r + R"(,"median":)" +
         r + R"(,"max":)" + r + R"(},"error":null,"queue_depth":1})";
}

// The window on a history of two runs of one stick in a data folder of the test's own.
class CompareTab : public ::testing::Test {
 protected:
  // Static, because it runs as a member initializer before window_ exists. It reports failure by
  // its result, since a fatal gtest assertion needs a void function.
  static bool Kept(const durchsatz::testing::TempFolder& folder) {
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    const durchsatz::history::History history = durchsatz::history::History::OfThisUser();
    int id = 0;
    for (const auto& [started, read] : {std::pair{"2027-01-01T10:00:00+01:00", 3412.0},
                                        std::pair{"2027-01-02T10:00:00+01:00", 2950.0}}) {
      durchsatz::history::RecordContext context;
      context.Id = "run" + std::to_string(++id);
      context.Kept = started;
      context.Drive.Model = "Stick";
      // An empty result counts as success; anything else stops the setup.
      if (!history.Append(durchsatz::history::RecordLine(RunJson(started, read), context))
               .empty()) {
        return false;
      }
    }
    return true;
  }
  void SetUp() override {
    // The outcome of the initializer is checked here, where a fatal assertion can stop the test
    // before the window is shown.
    ASSERT_TRUE(kept_);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  QWidget* Page(CompareControl control) { return window_.Comparison()->Widget(control); }

  // The order of these three members matters: the folder must exist before Kept fills it, and Kept
  // must have set the variable before the window is constructed. Destruction runs backwards, so
  // the folder outlives the window.
  durchsatz::testing::TempFolder folder_;
  bool kept_ = Kept(folder_);
  ToolboxWindow window_{nullptr, ""};
};

TEST_F(CompareTab, EveryControlIsFoundByItsName) {
  window_.Tabs()->setCurrentWidget(window_.Comparison());
  std::vector<QString> names;
  CollectNames(QAccessible::queryAccessibleInterface(&window_), names);
  for (const char* name : {"Vergleich", "Gespeicherte Läufe", "Erster Lauf", "Zweiter Lauf",
                           "Vergleichen", "Ersten Lauf entfernen …", "Laufwerk", "Messwert",
                           "Verlauf zeigen", "Kopieren", "Bild speichern …", "Diagramm"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), QString::fromUtf8(name)), names.end());
  }
  // The names above are looked up in the tree; descriptions and labels are compared at the widgets
  // themselves, the label only where the cast finds a button.
  for (const auto& entry : durchsatz::toolbox::CompareControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = Page(entry.Id);
    EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(entry.Description));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(entry.KeyedLabel));
    }
  }
}

// Alt+V shows the page; there each control's key reaches it and Tab follows the table.
TEST_F(CompareTab, AccessKeysAndTabOrderFollowTheTable) {
  // The focus starts on a control outside the comparison page, so the key has to work from there.
  window_.Widget(Control::Results)->setFocus();
  QTest::keySequence(&window_, QKeySequence(Qt::ALT | Qt::Key_V));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.Comparison()->isVisible(); }, 2000));
  QWidget* previous = nullptr;
  for (const auto& entry : durchsatz::toolbox::CompareControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = Page(entry.Id);
    if (entry.TabStop && previous != nullptr) {
      QWidget* next = previous->nextInFocusChain();
      // The focus chain also holds widgets that take no focus and the inner children of composite
      // widgets, which are no stops of their own.
      while (next->focusPolicy() == Qt::NoFocus || previous->isAncestorOf(next)) {
        next = next->nextInFocusChain();
      }
      EXPECT_EQ(next, widget);
    }
    // Only Tab stops move `previous` on, so an entry without one does not break the comparison of
    // its neighbours.
    if (entry.TabStop) previous = widget;
    const char key = durchsatz::toolbox::AccessKey(entry);
    if (key == 0) continue;
    // Qt's key codes for letters are those of the capitals: 'v' becomes 'V', which is Qt::Key_V.
    const QKeySequence alt(Qt::ALT | Qt::Key(QChar(key).toUpper().unicode()));
    // A button's key would click it and start its action, so its shortcut is compared instead of
    // pressed.
    if (entry.Kind == ControlKind::Button) {
      EXPECT_EQ(static_cast<QAbstractButton*>(widget)->shortcut(), alt);
      continue;
    }
    // Takes the focus away from the control that the previous key reached.
    Page(CompareControl::Results)->setFocus();
    QTest::keySequence(&window_, alt);
    EXPECT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000));
  }
}

// Shown, the page lists the kept runs; Vergleichen draws both curves and says the change.
TEST_F(CompareTab, ComparingTheTwoKeptRunsDrawsBothAndSaysTheChange) {
  window_.Tabs()->setCurrentWidget(window_.Comparison());
  const QString list = static_cast<QPlainTextEdit*>(Page(CompareControl::Runs))->toPlainText();
  EXPECT_TRUE(list.startsWith("Stick")) << list.toStdString();
  EXPECT_EQ(static_cast<QComboBox*>(Page(CompareControl::First))->count(), 2);
  QTest::mouseClick(static_cast<QPushButton*>(Page(CompareControl::Compare)), Qt::LeftButton);
  EXPECT_EQ(static_cast<ChartWidget*>(Page(CompareControl::Chart))->Chart().Series.size(), 4u);
  const QString text = static_cast<QPlainTextEdit*>(Page(CompareControl::Results))->toPlainText();
  // (2950 − 3412) / 3412 = −0.1354, shown as −13,5 % with a decimal comma, a dot for thousands and
  // a true minus sign.
  EXPECT_TRUE(text.contains(QString::fromUtf8("Lesen: 3.412 → 2.950 MByte/s, −13,5 %")))
      << text.toStdString();
}

}  // namespace
