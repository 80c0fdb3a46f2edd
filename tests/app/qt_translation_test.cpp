/*
 * Opens the file dialog from the main window and compares its title, labels, buttons and reading
 * direction with the texts expected for the process's language. One process checks one language:
 * LANG picks the row of the table, so covering them all takes one start for each. ReadDialog
 * collects the texts while the dialog is open, and the test compares them after it has closed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "tests/support/qt_print.h"
#include "ui/main_window.h"

namespace {

// What the file dialog shows under the locale the test is started with (LANG, set by CTest).
struct Case {
  const char* lang;
  QString title;
  QString lookIn;
  QString fileName;
  QString accept;
  QString cancel;
  bool rightToLeft;
};
// The texts keep their "&", which marks the shortcut letter and is part of what the dialog
// returns.
const Case cases[] = {
    {"de_DE.UTF-8", "Öffnen", "Suchen in:", "Datei&name:", "&Öffnen", "Abbrechen", false},
    {"en_US.UTF-8", "Open", "Look in:", "File &name:", "&Open", "Cancel", false},
    {"he_IL.UTF-8", "פתיחה", "חפש בתוך:", "&שם קובץ:", "&פתח", "ביטול", true},
};

struct Shown {
  QString title, lookIn, fileName, accept, cancel;
  bool rightToLeft = false;
};

// Reads the open file dialog as the user sees it and closes it again.
Shown ReadDialog(TForm1& form) {
  Shown shown;
  // Button2Click does not return while the dialog is open, so the reading is queued beforehand and
  // runs in the dialog's event loop. Rejecting the dialog at the end lets the call return.
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return ADD_FAILURE() << "no file dialog open";
    shown.title = dialog->windowTitle();
    shown.rightToLeft = dialog->isRightToLeft();
    shown.lookIn = dialog->labelText(QFileDialog::LookIn);
    shown.fileName = dialog->labelText(QFileDialog::FileName);
    const auto* box = dialog->findChild<QDialogButtonBox*>();
    // The buttons are told apart by role, since their texts are the very thing under test and
    // their order may differ between platforms.
    for (const QAbstractButton* button : box->buttons()) {
      const QDialogButtonBox::ButtonRole role =
          box->buttonRole(const_cast<QAbstractButton*>(button));
      if (role == QDialogButtonBox::AcceptRole) shown.accept = button->text();
      if (role == QDialogButtonBox::RejectRole) shown.cancel = button->text();
    }
    dialog->reject();
  });
  form.Button2Click();
  return shown;
}

TEST(QtTranslation, FileDialogSpeaksTheUsersLanguage) {
  const QByteArray lang = qgetenv("LANG");
  const Case* expected = nullptr;
  for (const Case& c : cases) {
    if (lang == c.lang) expected = &c;
  }
  // A language without a row fails here instead of passing unchecked.
  ASSERT_NE(expected, nullptr) << "no expected texts for LANG=" << lang.constData();
  TForm1 form;
  form.show();
  const Shown shown = ReadDialog(form);
  EXPECT_EQ(shown.title, expected->title);
  EXPECT_EQ(shown.lookIn, expected->lookIn);
  EXPECT_EQ(shown.fileName, expected->fileName);
  EXPECT_EQ(shown.accept, expected->accept);
  EXPECT_EQ(shown.cancel, expected->cancel);
  EXPECT_EQ(shown.rightToLeft, expected->rightToLeft);
  // The window's texts are German whatever the language of Qt's own.
  EXPECT_TRUE(form.Edit1->isLeftToRight());
}

}  // namespace
