/*
 * Drives the main window through Qt's event loop and checks what concerns the whole application:
 * the error box after a failed run, title and icon, the reaction to a locale change, and a file
 * dialog that stays apart from Qt's settings file. Modal windows block the call that opens them,
 * so a zero-delay timer is queued beforehand to inspect and close them from inside their own event
 * loop. The fixture gives each test a fresh folder and a visible window.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bench/texts.h"
#include "tests/support/qt_print.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

namespace fs = std::filesystem;

// What the error box showed while it was open.
struct BoxSeen {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  int buttons;
  bool modal;
};

class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  // Clicks the start button as a user would (through the application's event dispatch) and
  // dismisses the error box that the run ends in, if any.
  std::optional<BoxSeen> ClickStart() {
    std::optional<BoxSeen> seen;
    // Must be queued before the click: an error box holds mouseClick until someone closes it, and
    // the test would hang. If no message box is open when the timer fires, `seen` stays empty.
    QTimer::singleShot(0, [&seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // The values are copied before the click on OK, which closes the box.
      seen = BoxSeen{box->windowTitle(), box->text(), box->icon(),
                     static_cast<int>(box->buttons().size()),
                     box->windowModality() == Qt::ApplicationModal};
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form_.Button1, Qt::LeftButton);
    // Gives a timer that has not fired yet the chance to do so while `seen`, which it holds by
    // reference, still exists.
    QTest::qWait(1);
    return seen;
  }

  durchsatz::testing::TempFolder folder_;
  TForm1 form_;
};

TEST_F(Application, FailedRunEndsInTheErrorBoxAndTheWindowGoesOn) {
  struct Case {
    const char* why;
    std::string path;
    const char* size;
    bool clockStands;
    const char* text;
  };
  const Case cases[] = {
      {"the folder does not exist", folder_ / "fehlt/test.dat", "1", false,
       "Ungültiger Dateiname."},
      // Both stamps of a phase without blocks fall into one tick of the clock.
      {"no blocks and no time", folder_ / "leer.dat", "0", true, "Ungültige Gleitkommaoperation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    form_.Edit1->setText(QString::fromStdString(c.path));
    form_.Edit2->setText(c.size);
    // Set anew for each case, since the window is shared and a standing clock would otherwise
    // carry over into the next one.
    form_.Behaviour.TimeStamp = durchsatz::LocalTimeStamp;
    if (c.clockStands) form_.Behaviour.TimeStamp = [] { return 46371.5; };
    const std::optional<BoxSeen> seen = ClickStart();
    // Stops the test here, as the checks below dereference `seen`.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->caption, TApplication::Title());
    EXPECT_EQ(seen->text, QString::fromUtf8(c.text));
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->buttons, 1);
    EXPECT_TRUE(seen->modal);
    EXPECT_EQ(form_.Label1->text(), "Label1");  // nothing was written before the failure
  }
  // The same window must manage a normal run after both failures, with the real clock back: no
  // box, a read time shown and the test file removed.
  form_.Behaviour.TimeStamp = durchsatz::LocalTimeStamp;
  form_.Edit1->setText(QString::fromStdString(folder_ / "gut.dat"));
  form_.Edit2->setText("200");
  EXPECT_FALSE(ClickStart().has_value());
  EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "));
  EXPECT_FALSE(fs::exists(folder_ / "gut.dat"));
}

TEST_F(Application, FullDiskShowsTheBoxAndTheNextRunGoesThrough) {
  // Half the size asked for below, so the write phase runs out of space at 100 of 200 MByte and
  // the progress label stays at that point.
  durchsatz::testing::Tmpfs disk("100m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  form_.Edit1->setText(QString::fromStdString(disk / "test.dat"));
  form_.Edit2->setText("200");
  const std::optional<BoxSeen> seen = ClickStart();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->text, "E/A-Fehler 112.");
  EXPECT_EQ(form_.Label1->text(), "Schreibe 100 MByte von 200 MByte");
  // Clears what the failed run may have left behind; the next 90 MByte fit on the 100 MByte disk
  // only when it is otherwise nearly empty.
  fs::remove(disk / "test.dat");
  // Large enough that neither phase ends within one tick of the clock.
  form_.Edit2->setText("90");
  EXPECT_FALSE(ClickStart().has_value());
  EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "));
  EXPECT_TRUE(fs::is_empty(disk.Path()));
}

TEST_F(Application, TitleComesFromTheProgramFile) {
  // The expected title is the name of this test's executable, so renaming the build target means
  // changing it here.
  EXPECT_EQ(TApplication::Title(), "application_test");
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // value(0) yields an invalid size when the icon has none, so the check fails instead of reading
  // past the list.
  EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(Application, LocaleChangeReadsTheTimeSettingsAgain) {
  // Until then the process runs on the settings of an unreadable locale.
  ASSERT_EQ(durchsatz::CurrentRegionalTimeSettings().TimePattern, "h:mm:ss AMPM");
  setenv("LC_ALL", "C", 1);
  QEvent change(QEvent::LocaleChange);
  // sendEvent delivers before it returns and does not take ownership, so the event may live on the
  // stack and the result can be checked at once.
  QApplication::sendEvent(qApp, &change);
  EXPECT_EQ(durchsatz::CurrentRegionalTimeSettings().TimePattern, "hh:mm:ss");
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// planted text.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Another Qt program's dialog left its history and last folder in the user's QtProject.conf.
TEST_F(Application, FileDialogNeitherReadsNorWritesQtsSettings) {
  const fs::path elsewhere = folder_ / "anderswo";
  fs::create_directory(elsewhere);
  const QString url = QUrl::fromLocalFile(QString::fromStdString(elsewhere)).toString();
  // XDG_CONFIG_HOME must name an existing folder meant for tests, because the file planted there
  // replaces any QtProject.conf.
  const fs::path settings = fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "QtProject.conf";
  const std::string planted = "[FileDialog]\nhistory=" + url.toStdString() +
                              "\nlastVisited=" + url.toStdString() + "\nviewMode=List\n";
  // The temporary stream is closed at the end of this statement, so the settings are on file
  // before the dialog opens.
  std::ofstream(settings, std::ios::binary) << planted;
  const QString chosen = QString::fromStdString(folder_ / "gewählt.dat");
  QString opened;
  QStringList history;
  // Starts at the planted value, so the check for Detail also fails if the timer never reached a
  // dialog.
  QFileDialog::ViewMode viewMode = QFileDialog::List;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog open";
    opened = dialog->directory().absolutePath();
    history = dialog->history();
    viewMode = dialog->viewMode();
    // This is the object name inside Qt's own file dialog; a native dialog would have no such
    // child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(chosen);
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Blocks until the Return key sent by the timer accepts the dialog, so the captured values are
  // ready afterwards.
  form_.Button2Click();
  EXPECT_EQ(form_.Edit1->text(), chosen);
  // Folder, history and view mode show that the planted settings were not read; the file's
  // unchanged contents show that nothing was written.
  EXPECT_NE(opened.toStdString(), elsewhere.string());
  EXPECT_FALSE(history.contains(QString::fromStdString(elsewhere)));
  EXPECT_EQ(viewMode, QFileDialog::Detail);
  EXPECT_EQ(Contents(settings), planted) << "the dialog wrote its state into the file";
}

}  // namespace
