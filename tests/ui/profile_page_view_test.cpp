/*
 * Drives the profile page of a shown window as a user would, by focus, keys and clicks, and
 * compares what it finds with the table that `ProfileControls()` returns. The fixture opens a
 * window for each test and hands out the page's widgets by their id. The two tests that start a
 * run first enter a path on a mounted tmpfs in the window's file field, then switch to the page,
 * set its fields and click start. The picture test needs no window and works on a rendered image
 * alone.
 */
#include "ui/profile_page_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tmpfs.h"
#include "toolbox/toolbox_controls.h"
#include "ui/toolbox_window.h"

namespace {

namespace fs = std::filesystem;
using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::ProfileControl;

// Every name in the window's accessible tree, as a screen reader walks it.
void CollectNames(QAccessibleInterface* node, std::vector<QString>& names) {
  // A node may report a child and yet return no interface for it, so null ends that branch of the
  // walk here.
  if (node == nullptr) return;
  names.push_back(node->text(QAccessible::Name));
  for (int child = 0; child < node->childCount(); ++child) CollectNames(node->child(child), names);
}

class ProfileTab : public ::testing::Test {
 protected:
  // Keys and focus reach only an active window, so being shown is not enough: the tests that send
  // keys or ask `hasFocus()` depend on this wait.
  void SetUp() override {
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // Callers cast the result with `static_cast` to the class they expect, so a control that changes
  // its widget class must be changed in the tests too.
  QWidget* Page(ProfileControl control) { return window_.Profile()->Widget(control); }

  ToolboxWindow window_{nullptr, ""};  // keeps nothing between the tests
};

TEST_F(ProfileTab, EveryControlIsFoundByItsName) {
  window_.Tabs()->setCurrentWidget(window_.Profile());
  std::vector<QString> names;
  CollectNames(QAccessible::queryAccessibleInterface(&window_), names);
  for (const char* name : {"Profil",
                           "Voreinstellung",
                           "Testgröße",
                           "Durchgänge",
                           "Sekunden",
                           "Alle starten",
                           "Stopp",
                           "Kopieren",
                           "Bild speichern …",
                           "Bestwert",
                           "Direkt",
                           "Messen",
                           "1 SEQ1M Q8T1 starten",
                           "2 SEQ1M Q1T1 starten",
                           "3 RND4K Q32T1 starten",
                           "4 RND4K Q1T1 starten",
                           "Eigene Zeilen",
                           "Gemischte Zeile",
                           "Leseanteil",
                           "Pause"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), QString::fromUtf8(name)), names.end());
  }
  for (const auto& entry : durchsatz::toolbox::ProfileControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = Page(entry.Id);
    EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(entry.Description));
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // Fields and lists end here, with only their description compared.
    if (button == nullptr) continue;
    const std::optional<std::size_t> row = durchsatz::toolbox::RowOfStart(entry.Id);
    // A button that starts no row must be visible, and so must those of rows 0 to 3; a start
    // button of row 4 or above must be hidden.
    EXPECT_EQ(button->isVisibleTo(window_.Profile()), !row || *row < 4) << "Standard has four rows";
    if (row && *row < 4) {
      EXPECT_EQ(button->accessibleName(), QString(button->text()).remove('&'));
      // Rows count from 0 and labels from 1: row 0 reads "&1 SEQ1M Q8T1 starten", which gives the
      // key 1 and, without the ampersand, the accessible name.
      EXPECT_TRUE(button->text().startsWith('&' + QString::number(*row + 1) + ' '));
      continue;
    }
    EXPECT_EQ(button->text(), QString::fromUtf8(entry.KeyedLabel));
  }
}

// Alt and the tab's key shows the page; there, Alt and a control's key reaches it (a button's
// key is read from the button, which would act on it), and Tab visits the controls in the
// table's order. "Eigene Zeilen" is chosen, so that its field takes the focus too.
TEST_F(ProfileTab, AccessKeysAndTabOrderFollowTheTable) {
  // Focus starts on a control outside the page, so the page can only come up through the key.
  window_.Widget(Control::Results)->setFocus();
  QTest::keySequence(&window_, QKeySequence(Qt::ALT | Qt::Key_F));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.Profile()->isVisible(); }, 2000));
  auto* presets = static_cast<QComboBox*>(Page(ProfileControl::Preset));
  presets->setCurrentIndex(presets->count() - 1);
  // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice by the user, so the
  // signal is sent by hand.
  emit presets->activated(presets->currentIndex());
  ASSERT_TRUE(Page(ProfileControl::OwnRows)->isEnabled());
  QWidget* previous = nullptr;
  for (const auto& entry : durchsatz::toolbox::ProfileControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = Page(entry.Id);
    if (entry.TabStop && previous != nullptr) {
      // Qt's focus chain also holds widgets that take no focus and the inner parts of compound
      // ones, such as the line edit within a spin box. Both are skipped to reach the next real
      // stop.
      QWidget* next = previous->nextInFocusChain();
      while (next->focusPolicy() == Qt::NoFocus || previous->isAncestorOf(next)) {
        next = next->nextInFocusChain();
      }
      EXPECT_EQ(next, widget);
    }
    if (entry.TabStop) previous = widget;
    const char key = durchsatz::toolbox::AccessKey(entry);
    if (key == 0) continue;
    // Qt's key codes for letters are those of the capitals: 'f' (0x66) must become 'F' (0x46) to
    // equal `Qt::Key_F`.
    const QKeySequence alt(Qt::ALT | Qt::Key(QChar(key).toUpper().unicode()));
    if (entry.Kind == ControlKind::Button) {
      EXPECT_EQ(static_cast<QAbstractButton*>(widget)->shortcut(), alt);
      continue;
    }
    // Focus is put elsewhere before each key, so that a control cannot pass by still holding it
    // from an earlier step.
    Page(ProfileControl::Results)->setFocus();
    QTest::keySequence(&window_, alt);
    EXPECT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000));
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
  // `findChild` without a name returns the first spin box it meets, so this relies on the page's
  // layout of children.
  window_.Profile()->findChild<QSpinBox*>()->setValue(1);
  QTest::mouseClick(static_cast<QPushButton*>(Page(ProfileControl::StartAll)), Qt::LeftButton);
  // Checked with no wait after the click: the focus and the locked tab must change within the
  // click's own handling.
  EXPECT_TRUE(Page(ProfileControl::Stop)->hasFocus());
  EXPECT_FALSE(window_.Tabs()->isTabEnabled(0)) << "one test at a time";
  // The start button being enabled again marks the end of the run; the text is read only after
  // that.
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return Page(ProfileControl::StartAll)->isEnabled(); }, 90000));
  const QString text = static_cast<QPlainTextEdit*>(Page(ProfileControl::Results))->toPlainText();
  for (const char* row : {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"}) {
    EXPECT_TRUE(text.contains(row)) << text.toStdString();
  }
  EXPECT_FALSE(text.contains("–")) << text.toStdString();
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
  EXPECT_TRUE(window_.Tabs()->isTabEnabled(0));
  QTest::mouseClick(static_cast<QPushButton*>(Page(ProfileControl::Copy)), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), text + "\n");
  EXPECT_TRUE(Page(ProfileControl::SavePicture)->isEnabled());
}

// Closing the window during a profile stops it and waits for the file to go.
TEST_F(ProfileTab, CloseDuringARunRemovesTheFile) {
  durchsatz::testing::Tmpfs tmpfs("80m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  static_cast<QLineEdit*>(window_.Widget(Control::File))
      ->setText(QString::fromStdString(tmpfs / "profil.dat"));
  window_.Tabs()->setCurrentWidget(window_.Profile());
  static_cast<QLineEdit*>(Page(ProfileControl::TestSize))->setText("64");
  QTest::mouseClick(static_cast<QPushButton*>(Page(ProfileControl::StartAll)), Qt::LeftButton);
  // Without this wait the window might close before the file was made, and its absence below would
  // prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(tmpfs / "profil.dat"); }, 30000));
  window_.close();
  // No events are served between `close()` and these checks, so the run must have ended and the
  // file be gone when it returns.
  EXPECT_FALSE(window_.Profile()->Running());
  EXPECT_FALSE(fs::exists(tmpfs / "profil.dat"));
}

// Each line of the picture carries ink in its own band, so that the table can be read off it;
// a PNG of it opens again as the same picture.
TEST(LinesPicture, EveryLineIsDrawnAndTheFileOpens) {
  const std::vector<std::string> lines{"Test       MiB/s", "SEQ1M Q8T1 4.058,0", "",
                                       "RND4K Q1T1 2.069,2"};
  const QImage picture = LinesPicture(lines);
  const int band = (picture.height() - 32) / static_cast<int>(lines.size());
  for (std::size_t line = 0; line < lines.size(); ++line) {
    SCOPED_TRACE(lines[line]);
    int ink = 0;
    for (int y = 16 + static_cast<int>(line) * band; y < 16 + static_cast<int>(line + 1) * band;
         ++y) {
      for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 128;
    }
    // The empty line must stay without ink, which also catches a neighbour's text reaching into
    // its band.
    EXPECT_EQ(ink > 0, !lines[line].empty()) << ink;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  QImage opened;
  ASSERT_TRUE(opened.loadFromData(png, "PNG"));
  // `QImage` equality also compares the format, and the PNG reader picks its own, so the format is
  // matched first.
  EXPECT_EQ(opened.convertToFormat(picture.format()), picture);
}

}  // namespace
