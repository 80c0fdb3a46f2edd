#include "ui/profile_page_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tmpfs.h"
#include "toolbox/toolbox_controls.h"
#include "ui/toolbox_window.h"

namespace {

namespace fs = std::filesystem;
using durchsatz::toolbox::Control;
using durchsatz::toolbox::ProfileControl;

// Every name in the window's accessible tree, as a screen reader walks it.
void CollectNames(QAccessibleInterface* node, std::vector<QString>& names) {
  if (node == nullptr) return;
  names.push_back(node->text(QAccessible::Name));
  for (int child = 0; child < node->childCount(); ++child) CollectNames(node->child(child), names);
}

class ProfileTab : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  QWidget* Page(ProfileControl control) { return window_.Profile()->Widget(control); }

  ToolboxWindow window_{nullptr, ""};  // keeps nothing between the tests
};

TEST_F(ProfileTab, EveryControlIsFoundByItsName) {
  window_.Tabs()->setCurrentWidget(window_.Profile());
  std::vector<QString> names;
  CollectNames(QAccessible::queryAccessibleInterface(&window_), names);
  for (const char* name : {"Profil", "Voreinstellung", "Testgröße", "Durchgänge", "Sekunden",
                           "Alle starten", "Stopp", "Kopieren", "Bestwert", "Direkt", "Messen"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), QString::fromUtf8(name)), names.end());
  }
  for (const auto& entry : durchsatz::toolbox::ProfileControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = Page(entry.Id);
    EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(entry.Description));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(entry.KeyedLabel));
    }
  }
}

// The page measures the file of "Datei" on its thread, fills the table and the text, and
// "Kopieren" puts that text on the clipboard; the window's other test waits meanwhile.
TEST_F(ProfileTab, ShortRunFillsTheTableAndCopiesItsText) {
  durchsatz::testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  static_cast<QLineEdit*>(window_.Widget(Control::File))
      ->setText(QString::fromStdString(tmpfs / "profil.dat"));
  window_.Tabs()->setCurrentWidget(window_.Profile());
  static_cast<QLineEdit*>(Page(ProfileControl::TestSize))->setText("64");
  static_cast<QLineEdit*>(Page(ProfileControl::Seconds))->setText("1");
  window_.Profile()->findChild<QSpinBox*>()->setValue(1);
  QTest::mouseClick(static_cast<QPushButton*>(Page(ProfileControl::StartAll)), Qt::LeftButton);
  EXPECT_TRUE(Page(ProfileControl::Stop)->hasFocus());
  EXPECT_FALSE(window_.Tabs()->isTabEnabled(0)) << "one test at a time";
  ASSERT_TRUE(QTest::qWaitFor([this] { return Page(ProfileControl::StartAll)->isEnabled(); },
                              90000));
  const QString text = static_cast<QPlainTextEdit*>(Page(ProfileControl::Results))->toPlainText();
  for (const char* row : {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"}) {
    EXPECT_TRUE(text.contains(row)) << text.toStdString();
  }
  EXPECT_FALSE(text.contains("–")) << text.toStdString();
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  EXPECT_TRUE(window_.Tabs()->isTabEnabled(0));
  QTest::mouseClick(static_cast<QPushButton*>(Page(ProfileControl::Copy)), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), text + "\n");
}

}  // namespace
