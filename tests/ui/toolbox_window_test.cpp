/*
 * Drives a real toolbox window with simulated keys, clicks and field values, then checks what it
 * shows and which files are left on disk. A fixture gives its tests a fresh, active window. A
 * typical run test fills the fields, presses Start, serves events until the run has ended and
 * reads the results text. Events must be served, because a run goes on while the test waits. Tests
 * that mount a file system or slow medium check first that it could be set up. Placement and
 * stored settings are tested without the fixture, the latter with windows opened one after the
 * other on the same settings file.
 */
#include "ui/toolbox_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

#include "os/stop_signals.h"
#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "toolbox/toolbox_controls.h"
#include "ui/chart_widget.h"

namespace {

namespace fs = std::filesystem;
using durchsatz::toolbox::Control;

// Holds one window per test and the shortcuts to its controls. GoogleTest builds a new fixture for
// each test, so no run, text or focus carries over.
class ExtendedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    window_.activateWindow();
    // Key events and shortcuts depend on the active window. A fatal failure here makes GoogleTest
    // skip the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // Sets the texts from the program, which in Qt emits textChanged but not textEdited. Tests that
  // depend on a user's edit add key clicks of their own.
  void Fill(const std::string& path, const QString& size, bool verify = false) {
    Edit(Control::File)->setText(QString::fromStdString(path));
    Edit(Control::Size)->setText(size);
    static_cast<QCheckBox*>(window_.Widget(Control::Verify))->setChecked(verify);
  }
  // The cast is unchecked: the caller must name a control that really is a line edit. Click has
  // the same condition for push buttons.
  QLineEdit* Edit(Control control) { return static_cast<QLineEdit*>(window_.Widget(control)); }
  void Click(Control control) {
    QTest::mouseClick(static_cast<QPushButton*>(window_.Widget(control)), Qt::LeftButton);
  }
  QString Results() {
    return static_cast<QPlainTextEdit*>(window_.Widget(Control::Results))->toPlainText();
  }
  // Serves the window's events, as a user's desktop does, until the run has ended.
  bool RunEnded(int seconds) {
    // Waits for both signs of the end, since the tests go on to use Start again or look at the
    // focus. The result is false on a timeout. It is true at once if no run ever began, so callers
    // also check the results or the files.
    return QTest::qWaitFor(
        [this] { return !window_.Running() && window_.Widget(Control::Start)->isEnabled(); },
        seconds * 1000);
  }
  const durchsatz::ChartModel& Chart() {
    return static_cast<ChartWidget*>(window_.Widget(Control::Chart))->Chart();
  }

  ToolboxWindow window_{nullptr, ""};  // keeps nothing between the tests
};

TEST_F(ExtendedWindow, EveryControlIsNamedAndDescribedByTheTableAndTabbedInOrder) {
  // Holds the last tab stop met, so that neighbouring stops of the table are compared pairwise.
  // The first stop has no predecessor to check.
  QWidget* previous = nullptr;
  for (const auto& entry : durchsatz::toolbox::Controls()) {
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = window_.Widget(entry.Id);
    EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(entry.AccessibleName));
    EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(entry.Description));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(entry.KeyedLabel));
    }
    // Controls outside the tab order have had their names checked by now, but must not become the
    // predecessor of the next stop.
    if (!entry.TabStop) continue;
    if (previous != nullptr) {
      QWidget* next = previous->nextInFocusChain();
      // A spin box's own line edit follows it in the chain, as a part of it.
      while (next->focusPolicy() == Qt::NoFocus || previous->isAncestorOf(next)) {
        // Steps over widgets that take no focus and over the predecessor's own children, so that
        // the comparison is between whole controls.
        next = next->nextInFocusChain();
      }
      EXPECT_EQ(next, widget);
    }
    previous = widget;
  }
}

// Buttons would act on their key (a run, a dialog), so their key is read from the button;
// fields and check boxes are reached with the key itself.
TEST_F(ExtendedWindow, AltAndTheAccessKeyReachEveryControl) {
  for (const auto& entry : durchsatz::toolbox::Controls()) {
    const char key = durchsatz::toolbox::AccessKey(entry);
    // A zero key means that the table gives this control no access key.
    if (key == 0) continue;
    SCOPED_TRACE(entry.AccessibleName);
    QWidget* widget = window_.Widget(entry.Id);
    // Qt's key codes for Latin letters equal their capitals: 'j' becomes 'J', which is Qt::Key_J.
    const QKeySequence alt(Qt::ALT | Qt::Key(QChar(key).toUpper().unicode()));
    if (entry.Kind == durchsatz::toolbox::ControlKind::Button) {
      EXPECT_EQ(static_cast<QAbstractButton*>(widget)->shortcut(), alt);
      continue;
    }
    // Moves the focus away first. Otherwise a control still focused from the round before could
    // pass without its key having worked.
    window_.Widget(Control::Results)->setFocus();
    QTest::keySequence(&window_, alt);
    EXPECT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000));
  }
}

TEST_F(ExtendedWindow, AFileSystemMountedWhileTheWindowIsOpenAppearsInTheDriveList) {
  durchsatz::testing::TempFolder folder;
  Edit(Control::File)->setText(QString::fromStdString(folder / "test.dat"));
  auto* drives = static_cast<QComboBox*>(window_.Widget(Control::Drive));
  const QString mountPoint = QString::fromStdString(folder.Path().string());
  // Rules out a match before the mount, which would make the wait below prove nothing.
  ASSERT_FALSE(drives->currentText().startsWith(mountPoint + " (tmpfs"));
  // Mounts over the folder that holds the chosen path, so the path changes its file system without
  // an edit. Mounting needs privileges, hence the hint on failure.
  ASSERT_EQ(mount("tmpfs", folder.Path().c_str(), "tmpfs", 0, "size=4m"), 0)
      << durchsatz::testing::WhyNotRoot();
  // Only waits and never touches the window: the list has to notice the mount by itself. This is
  // an EXPECT so that a failure still reaches the umount below.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return drives->currentText().startsWith(mountPoint + " (tmpfs, 4,0 MByte"); }, 10000))
      << drives->currentText().toStdString();
  ASSERT_EQ(umount(folder.Path().c_str()), 0);
  // With the mount gone, the path belongs to the file system beneath again. The temporary folder
  // itself must therefore not lie on a tmpfs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !drives->currentText().contains("tmpfs"); }, 10000))
      << drives->currentText().toStdString();
}

// The note has a name of its own, so a screen reader reads that name and not the label's text:
// its words have to be in the name.
TEST_F(ExtendedWindow, AScreenReaderHearsTheNoteThatAPathLiesInMemory) {
  durchsatz::testing::Tmpfs tmpfs("4m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  durchsatz::testing::TempFolder folder;
  const auto heard = [this] {
    return QAccessible::queryAccessibleInterface(window_.Widget(Control::MemoryNote))
        ->text(QAccessible::Name)
        .toStdString();
  };
  // Sets "…/test.da" and then types "t", so the last change arrives as a key press. The path must
  // not be empty.
  const auto type = [this](const std::string& path) {  // its last letter as a user's edit
    Edit(Control::File)->setText(QString::fromStdString(path.substr(0, path.size() - 1)));
    QTest::keyClicks(Edit(Control::File), QString::fromStdString(path.substr(path.size() - 1)));
  };
  type(tmpfs / "test.dat");
  EXPECT_EQ(heard(), "Hinweis zum Laufwerk: Arbeitsspeicher, kein Datenträger");
  // Leaving memory has to take the addition out of the name again, not only hide the note.
  type(folder / "test.dat");
  EXPECT_EQ(heard(), "Hinweis zum Laufwerk");
}

// Enter presses the focused button, Start where none is; the focus follows the run.
TEST_F(ExtendedWindow, TheKeyboardAloneStartsAndStopsARun) {
  durchsatz::testing::SlowMedium medium(0, 20);
  ASSERT_EQ(medium.Error(), "");
  EXPECT_TRUE(static_cast<QPushButton*>(window_.Widget(Control::Start))->isDefault());
  Fill(medium / "test.dat", "400");
  Edit(Control::Size)->setFocus();
  // Return is pressed in a field, so it has to reach Start as the default button. The run must
  // already be going when the key click returns, as no events are served before the next check.
  QTest::keyClick(Edit(Control::Size), Qt::Key_Return);
  ASSERT_TRUE(window_.Running());
  EXPECT_TRUE(window_.Widget(Control::Stop)->hasFocus());
  // What a screen reader hears is the share the bar's text shows.
  auto* bar = static_cast<QProgressBar*>(window_.Widget(Control::Progress));
  // Captures the number alone: from " 37 %" it takes 37.
  const QRegularExpression share(" (\\d+) %");
  // The bar's text need not hold a share at the start, so the comparison waits for the first one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return share.match(bar->format()).hasMatch(); }, 20000))
      << bar->format().toStdString();
  // No events are served between reading this value and reading the text again below, so both
  // describe the same moment of the run.
  const QVariant heard =
      QAccessible::queryAccessibleInterface(bar)->valueInterface()->currentValue();
  EXPECT_EQ(heard.toInt(), share.match(bar->format()).captured(1).toInt())
      << bar->format().toStdString();
  QTest::keyClick(window_.Widget(Control::Stop), Qt::Key_Return);
  ASSERT_TRUE(RunEnded(30));
  EXPECT_TRUE(Results().contains("Abgebrochen.")) << Results().toStdString();
  EXPECT_TRUE(window_.Widget(Control::Start)->hasFocus());
}

TEST(ExtendedWindowPlace, WithinTheScreenAndCentredTakingItsFrameIntoAccount) {
  struct Case {
    const char* what;
    QRect available;
    QMargins frame;
    QRect client;
  };
  // The margins are left, top, right, bottom. In the first case the framed window measures 862 by
  // 661, so its corner is at (1920-862)/2 = 529 and (1080-661)/2 = 209, rounded down. Adding the
  // frame's 1 and 20 gives the client corner 530, 229. In the third case the client shrinks to
  // 800-2 = 798 by 600-21 = 579. In the last, the area's own top of 30 is added: 30+20 = 50.
  const Case cases[] = {
      {"room to spare", {0, 0, 1920, 1080}, {1, 20, 1, 1}, {530, 229, 860, 640}},
      {"unframed yet", {0, 0, 1920, 1080}, {}, {530, 220, 860, 640}},
      {"too narrow and too low", {0, 0, 800, 600}, {1, 20, 1, 1}, {1, 20, 798, 579}},
      {"an area beside a panel", {0, 30, 1024, 570}, {1, 20, 1, 1}, {82, 50, 860, 549}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect client = WithinScreen({860, 640}, c.frame, c.available);
    EXPECT_EQ(client, c.client);
    // Checks the frame as well as the client area. A window that fills the area exactly still
    // counts as contained.
    EXPECT_TRUE(c.available.contains(client.marginsAdded(c.frame)));
  }
}

TEST_F(ExtendedWindow, FitsASmallScreen) {
  // The least size comes from the window's contents, so a longer label or a further row can break
  // these bounds.
  const QSize least = window_.minimumSizeHint();
  EXPECT_LE(least.width(), 800);
  EXPECT_LE(least.height(), 560);
}

// Alt+J answers "Ja", as Alt+N answers "Nein"; a box that stays open is closed with "Nein".
TEST_F(ExtendedWindow, TheQuestionIsAnsweredByItsAccessKeys) {
  durchsatz::testing::TempFolder folder;
  struct Case {
    QKeySequence key;
    bool overwritten;
  };
  const Case cases[] = {{QKeySequence(Qt::ALT | Qt::Key_J), true},
                        {QKeySequence(Qt::ALT | Qt::Key_N), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toString().toStdString());
    // Written anew in each round, because the run allowed by "Ja" removes the file when it ends.
    std::ofstream(folder / "wichtig.dat") << "Arbeit";
    Fill(folder / "wichtig.dat", "2");
    QStringList answers;
    bool stayedOpen = false;
    // Armed before the click, so that it fires in the event loop that serves the modal question.
    // The captured locals outlive it, as the round waits for the run's end.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A fatal assertion leaves only this lambda. The test goes on, and the empty list of answers
      // then fails below.
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* button : box->buttons()) answers << button->text();
      // The access keys are shortcuts, which Qt delivers only to the active window.
      EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
      QTest::keySequence(box, c.key);
      stayedOpen = !QTest::qWaitFor([box] { return !box->isVisible(); }, 5000);
      // An unanswered modal box would keep the test waiting, so it is closed after the failure has
      // been noted.
      if (stayedOpen) box->reject();
    });
    Click(Control::Start);
    ASSERT_TRUE(RunEnded(30));
    // The order of a message box's buttons depends on the platform's style, so it is taken out of
    // the comparison.
    answers.sort();
    EXPECT_EQ(answers, QStringList({"&Ja", "&Nein"}));
    EXPECT_FALSE(stayedOpen);
    // "Ja" lets the run use the file and delete it afterwards, while "Nein" leaves it in place.
    // Its existence therefore tells the two apart.
    EXPECT_EQ(fs::exists(folder / "wichtig.dat"), !c.overwritten);
  }
}

// Saving under the name of an earlier run asks once, in the window's words: a question of the
// file dialog's own would come first and ask about one file of the three.
TEST_F(ExtendedWindow, SavingOverEarlierFilesAsksOnceInTheWindowsWords) {
  durchsatz::testing::TempFolder folder;
  Fill(folder / "test.dat", "2");
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(30));
  const std::string base = folder / "lauf";
  for (const char* extension : {".csv", ".svg", ".json"})
    std::ofstream(base + extension) << "früher";
  QStringList asked;
  bool chosen = false;
  // Saving passes through several modal windows inside a single click. A repeating timer keeps
  // firing in their event loops and answers whichever is in front.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // A file dialog seen after the name was given is still open or has come back. Rejecting it
      // ends the saving instead of leaving the click stuck.
      if (chosen) return dialog->reject();
      chosen = true;
      // This is the object name inside Qt's own file dialog. A native dialog of the platform has
      // no such child.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(base + ".csv"));  // typed, as a user does
      // From the event loop, so that this timer answers what the accepting asks.
      QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::accept,
                                Qt::QueuedConnection);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      asked << box->text();
      box->button(QMessageBox::No)->click();
    }
  });
  answerer.start(50);
  Click(Control::Save);
  answerer.stop();
  EXPECT_TRUE(chosen) << Results().toStdString();
  // Comparing the whole list checks the number of questions along with the wording: a second box
  // would add an entry.
  EXPECT_EQ(asked, QStringList{QString::fromStdString(
                       "Die Dateien „" + base + ".csv“, „" + base + ".svg“ und „" + base +
                       ".json“ gibt es bereits. Sollen sie ersetzt werden?")});
  for (const char* extension : {".csv", ".svg", ".json"}) {
    std::ifstream file(base + extension);
    std::string contents;
    // A missing file leaves the string empty, so deleting an earlier file fails here just as
    // overwriting it does.
    std::getline(file, contents);
    EXPECT_EQ(contents, "früher") << extension;
  }
}

TEST_F(ExtendedWindow, VerifiedRunOnMemoryShowsBothRatesAndSoundData) {
  durchsatz::testing::Tmpfs tmpfs("96m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Fill(tmpfs / "test.dat", "64", true);
  // Takes the last "t" off the path, and the next line types it back. The path stays the same, but
  // the window has seen an edit.
  QTest::keyClick(Edit(Control::File), Qt::Key_Backspace);  // an edit, as a user makes it
  QTest::keyClicks(Edit(Control::File), "t");
  EXPECT_EQ(static_cast<QLabel*>(window_.Widget(Control::MemoryNote))->text(),
            "Arbeitsspeicher, kein Datenträger");
  QTest::keyClick(&window_, Qt::Key_Return);
  ASSERT_TRUE(RunEnded(60));
  const QString results = Results();
  EXPECT_TRUE(results.contains("Dauer Schreiben: ")) << results.toStdString();
  EXPECT_TRUE(results.contains("Dauer Lesen: ")) << results.toStdString();
  EXPECT_TRUE(results.contains("Alle 64 MByte kamen unversehrt zurück")) << results.toStdString();
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
  EXPECT_EQ(static_cast<QProgressBar*>(window_.Widget(Control::Progress))->value(), 100);
  EXPECT_TRUE(window_.Widget(Control::Save)->isEnabled());
}

// Found as a screen reader finds them, by the names they are read by.
TEST_F(ExtendedWindow, ARandomTimeBasedRunSetByTheNamedFieldsShowsIopsAndLatency) {
  durchsatz::testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  const auto named = [this](const char* name) {
    QWidget* found = nullptr;
    for (QWidget* widget : window_.findChildren<QWidget*>()) {
      // The last match wins, and null means that no widget bears the name.
      if (widget->accessibleName() == QString::fromUtf8(name)) found = widget;
    }
    return found;
  };
  auto* access = qobject_cast<QComboBox*>(named("Zugriff"));
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->itemText(1), "zufällig");
  access->setCurrentIndex(1);
  // The texts are as a user types them, with the decimal comma in "0,3".
  const std::pair<const char*, const char*> fields[] = {
      {"Block", "4K"}, {"Threads", "2"}, {"Sekunden", "0,3"}, {"Mischung", "50"}, {"Läufe", "1"}};
  for (const auto& [name, text] : fields) {
    SCOPED_TRACE(name);
    // The checked cast also proves that the name belongs to a line edit and not, say, to its
    // label.
    auto* field = qobject_cast<QLineEdit*>(named(name));
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromUtf8(text));
  }
  Fill(tmpfs / "test.dat", "16");
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(60));
  const QString results = Results();
  // The names reflect the fields: random access and block 4K give RND4K, the untouched queue of 1
  // gives Q1, two threads give T2, and the mix of 50 gives the share of reads.
  for (const char* phase :
       {"RND4K Q1T2 Schreiben: ", "RND4K Q1T2 Lesen: ", "RND4K Q1T2 Gemischt (50 % Lesen): "}) {
    EXPECT_TRUE(results.contains(QString::fromUtf8(phase))) << results.toStdString();
  }
  // One such line for each of the three phases, so a phase without figures is noticed.
  EXPECT_EQ(results.count(" IOPS · Latenz µs Mittel "), 3) << results.toStdString();
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
}

TEST_F(ExtendedWindow, StopEndsALongRunWithinTwoSecondsAndRemovesTheFile) {
  durchsatz::testing::TempFolder folder;
  Fill(folder / "test.dat", "4000");
  Click(Control::Start);
  auto* bar = static_cast<QProgressBar*>(window_.Widget(Control::Progress));
  // Some progress has to show first, so that Escape meets a run that is under way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 30000));
  EXPECT_TRUE(window_.Running());
  EXPECT_FALSE(window_.Widget(Control::Start)->isEnabled());
  QElapsedTimer stopping;
  stopping.start();
  QTest::keyClick(&window_, Qt::Key_Escape);
  // The limit bounds the wait itself, and the stopwatch also counts the time spent handling the
  // key.
  ASSERT_TRUE(RunEnded(2));
  EXPECT_LT(stopping.elapsed(), 2000);
  EXPECT_TRUE(Results().contains("Abgebrochen.")) << Results().toStdString();
  EXPECT_FALSE(fs::exists(folder / "test.dat"));
}

TEST_F(ExtendedWindow, FullMediumShowsTheFailureAndLeavesNoFile) {
  durchsatz::testing::Tmpfs tmpfs("8m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // 20 MByte cannot fit on a medium of 8, so the run fails after it has created its file.
  Fill(tmpfs / "test.dat", "20");
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(30));
  EXPECT_TRUE(Results().contains("Die angelegte Testdatei wurde wieder gelöscht."))
      << Results().toStdString();
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
}

TEST_F(ExtendedWindow, SlowingMediumMarksTheFallOnTheCurve) {
  durchsatz::testing::SlowMedium medium(64, 40);
  ASSERT_TRUE(medium.Error().empty()) << medium.Error();
  Fill(medium / "test.dat", "200");
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(60));
  EXPECT_TRUE(Results().contains("Schreibrate fällt nach ")) << Results().toStdString();
  // Fatal, because the next line reads the first mark.
  ASSERT_EQ(Chart().Marks.size(), 1u);
  // The curve and the text have to name the fall in the same words.
  EXPECT_TRUE(Results().contains(QString::fromStdString(Chart().Marks[0].Label)));
  // scripts/screenshot-toolbox runs this case on Xvfb for the README's picture.
  if (const char* artifacts = std::getenv("DURCHSATZ_TEST_ARTIFACTS")) {
    EXPECT_TRUE(window_.grab().save(QString(artifacts) + "/toolbox_window.png"));
  }
}

TEST_F(ExtendedWindow, ClosingDuringARunStopsItAndRemovesTheFile) {
  durchsatz::testing::TempFolder folder;
  Fill(folder / "test.dat", "4000");
  Click(Control::Start);
  // Waits for the file, as closing any earlier could pass without having anything to remove.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "test.dat"); }, 10000));
  // No events are served after this, so the run must have stopped and its file be gone by the time
  // close returns.
  window_.close();
  EXPECT_FALSE(window_.Running());
  EXPECT_FALSE(fs::exists(folder / "test.dat"));
}

// Logging out sends SIGTERM, a closed terminal SIGHUP, Ctrl-C in it SIGINT: each closes the
// window as a user would, so that the run stops and its file goes, not the process with the
// file left behind. A real signal to this very process.
TEST_F(ExtendedWindow, ASignalToTheProcessClosesTheWindowAndRemovesTheFile) {
  // Must come before the signal: by default SIGTERM would end the test process itself.
  window_.CloseOnStopSignals();
  durchsatz::testing::TempFolder folder;
  Fill(folder / "test.dat", "4000");
  Click(Control::Start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "test.dat"); }, 10000));
  kill(getpid(), SIGTERM);
  // The window closes only once its event loop has taken up the signal, so the checks wait until
  // it is hidden.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, 10000));
  EXPECT_FALSE(window_.Running());
  EXPECT_FALSE(fs::exists(folder / "test.dat"));
  // 143 is 128 + 15, the shell's convention for a process ended by SIGTERM.
  EXPECT_EQ(durchsatz::os::StopSignalExitCode(), 143);
}

// The fields a window shows, as text.
struct Fields {
  QString file, size, requests;
  bool direct, verify;
  int drive;
  // Compares all members, so a whole window can be checked against the defaults at once.
  bool operator==(const Fields&) const = default;
};

// Returns copies, so the result stays valid when the window passed in is a temporary. The values
// must follow the order of the members of Fields.
Fields Shown(const ToolboxWindow& window) {
  const auto checked = [&](Control control) {
    return static_cast<QCheckBox*>(window.Widget(control))->isChecked();
  };
  return {static_cast<QLineEdit*>(window.Widget(Control::File))->text(),
          static_cast<QLineEdit*>(window.Widget(Control::Size))->text(),
          static_cast<QSpinBox*>(window.Widget(Control::Queue))->text(),
          checked(Control::Direct),
          checked(Control::Verify),
          static_cast<QComboBox*>(window.Widget(Control::Drive))->currentIndex()};
}

TEST(ExtendedWindowSettings, StartsWithTheOptionsItHadWhenLastClosed) {
  durchsatz::testing::TempFolder folder;
  // Nothing here creates the subfolder, so saving has to manage without it.
  const std::string settings = folder / "durchsatz/erweitert.conf";
  const std::string path = folder / "messung.dat";
  {
    // The inner block destroys this window before the next one opens, so the values can only come
    // back through the file.
    ToolboxWindow window(nullptr, settings);
    window.show();
    static_cast<QLineEdit*>(window.Widget(Control::File))->setText(QString::fromStdString(path));
    static_cast<QLineEdit*>(window.Widget(Control::Size))->setText("frei");
    static_cast<QSpinBox*>(window.Widget(Control::Queue))->setValue(16);
    static_cast<QCheckBox*>(window.Widget(Control::Direct))->setChecked(true);
    static_cast<QCheckBox*>(window.Widget(Control::Verify))->setChecked(true);
    static_cast<QComboBox*>(window.Widget(Control::Access))->setCurrentIndex(1);
    static_cast<QLineEdit*>(window.Widget(Control::Block))->setText("4K");
    // Fields are kept as typed: the comma has to return as a comma.
    static_cast<QLineEdit*>(window.Widget(Control::Seconds))->setText("2,5");
    EXPECT_FALSE(fs::exists(settings)) << "written only when the window closes";
    window.close();
  }
  ToolboxWindow next(nullptr, settings);
  const Fields shown = Shown(next);
  EXPECT_EQ(shown.file.toStdString(), path);
  EXPECT_EQ(shown.size, "frei");
  EXPECT_EQ(shown.requests, "16");
  EXPECT_TRUE(shown.direct);
  EXPECT_TRUE(shown.verify);
  EXPECT_EQ(static_cast<QComboBox*>(next.Widget(Control::Access))->currentText(), "zufällig");
  EXPECT_EQ(static_cast<QLineEdit*>(next.Widget(Control::Block))->text(), "4K");
  EXPECT_EQ(static_cast<QLineEdit*>(next.Widget(Control::Seconds))->text(), "2,5");
}

TEST(ExtendedWindowSettings, StartsWithTheDefaultsWhenTheFileIsMissingEmptyOrGarbage) {
  durchsatz::testing::TempFolder folder;
  // The reference for the cases below. Its main values are pinned down first, so that two equally
  // wrong windows cannot agree unnoticed.
  const Fields defaults = Shown(ToolboxWindow(nullptr, ""));
  EXPECT_EQ(defaults.size, "200");
  EXPECT_EQ(defaults.requests, "1");
  EXPECT_FALSE(defaults.direct || defaults.verify);
  struct Case {
    const char* what;
    // Without a value no file is written, whereas an empty text creates an empty file.
    std::optional<std::string> text;
  };
  // The garbage is given with its length because it begins with a zero byte, at which a plain C
  // string would end. The last case is well-formed but foreign: its 8 must not appear where the
  // default is 1.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"garbage", std::string("\0\xff\xfe\x01durchsatz --erweitert 1\n\0\0", 30)},
      {"another program's", "[General]\nanfragen=8\ndirekt=ja\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = folder / (std::string(c.what) + ".conf");
    // Binary mode writes the bytes exactly as they stand.
    if (c.text) std::ofstream(settings, std::ios::binary) << *c.text;
    EXPECT_EQ(Shown(ToolboxWindow(nullptr, settings)), defaults);
  }
}

}  // namespace
