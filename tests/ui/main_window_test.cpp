/*
 * Drives TForm1 with keys, mouse clicks and direct calls of its button handlers, then reads back
 * texts, geometry, focus and files. Button1Click and Button2Click do not return while their modal
 * box or dialog is open, so a test must arm its QuestionAnswerer or WhenDialogOpens before the
 * call; the zero timer behind them fires inside the modal event loop. The test files lie in a
 * temporary folder that each test gets anew.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "bench/test_path.h"
#include "form/window_behaviour.h"
#include "tests/support/qt_print.h"
#include "tests/support/temp_folder.h"
#include "ui/link_label.h"
#include "ui/status_label.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh form, so texts, focus and the last confirmed path do not carry over. The
// window must be active before a test starts, since focus and key input depend on it.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }

  // Only builds the name; a test that needs the file to exist creates it itself.
  QString Path(const char* name) const { return QString::fromStdString(folder_ / name); }

  durchsatz::testing::TempFolder folder_;
  TForm1 form_;
};

// The texts before any handler has run. The test of the refused overwrite relies on "Label1" and
// "Label2" as the sign that no run has touched the status lines.
TEST_F(MainWindow, StartsWithTheStoredTexts) {
  EXPECT_EQ(form_.Edit1->text(), "F:\\Temp.dat");
  EXPECT_EQ(form_.Edit2->text(), "200");
  EXPECT_EQ(form_.Label1->text(), "Label1");
  EXPECT_EQ(form_.Label2->text(), "Label2");
  EXPECT_EQ(form_.Button1->text(), "Test starten");
  EXPECT_EQ(form_.Button2->text(), "Temporäre Datei auswählen");
  EXPECT_EQ(form_.Label3->text(), "Datei");
  EXPECT_EQ(form_.Label4->text(), "Größe");
  EXPECT_EQ(form_.Label5->text(), "MByte");
  EXPECT_EQ(form_.Label6->text(), DURCHSATZ_WEB_ADDRESS);
  EXPECT_EQ(form_.Label7->text(), "Mehr auf meiner Website :");
  EXPECT_EQ(form_.windowTitle(), QApplication::applicationDisplayName());
}

TEST_F(MainWindow, PlacesEveryControlAsStored) {
  struct Case {
    QWidget* control;
    QRect geometry;
  };
  const Case fixed[] = {
      {form_.Label1, {8, 104, 305, 13}},   {form_.Label2, {8, 120, 305, 13}},
      {form_.Button1, {8, 16, 145, 25}},   {form_.Edit1, {64, 48, 249, 21}},
      {form_.Button2, {168, 16, 145, 25}}, {form_.Edit2, {64, 72, 121, 21}},
  };
  for (const Case& c : fixed) {
    SCOPED_TRACE(c.control->metaObject()->className());
    EXPECT_EQ(c.control->geometry(), c.geometry);
  }
  // Labels sized to their text: placed as stored, never cut, never into their neighbour.
  struct Sized {
    QLabel* label;
    QPoint place;
    int rightLimit;
  };
  // The limits follow from the fixed controls: Label3 and Label4 must end by x = 64, where the
  // edit fields begin, and Label7 by 152, where Label6 begins. 313 is the right edge of Edit1, 64
  // + 249.
  const Sized sized[] = {
      {form_.Label3, {8, 53}, 64},    {form_.Label4, {8, 77}, 64},
      {form_.Label5, {200, 77}, 313}, {form_.Label6, {152, 144}, 313},
      {form_.Label7, {8, 144}, 152},
  };
  for (const Sized& s : sized) {
    SCOPED_TRACE(s.label->text().toStdString());
    EXPECT_EQ(s.label->pos(), s.place);
    // The width must hold the text in the font actually used, so the limit is measured and not a
    // stored number.
    EXPECT_GE(s.label->width(), s.label->fontMetrics().horizontalAdvance(s.label->text()));
    EXPECT_LE(s.label->x() + s.label->width(), s.rightLimit);
  }
  for (QPushButton* button : {form_.Button1, form_.Button2}) {
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LE(button->sizeHint().width(), button->width());  // the caption is not cut
  }
  EXPECT_EQ(form_.pos(), QPoint(204, 106));
  // frameGeometry() includes the window's frame, and pos() is the corner of that frame, so both
  // numbers describe the outer window and not its client area.
  EXPECT_EQ(form_.frameGeometry().size(), QSize(336, 188));
  // fontInfo() tells the size of the font that was really found, where font() would only repeat
  // the request.
  EXPECT_EQ(form_.Label1->fontInfo().pixelSize(), 11);
}

TEST_F(MainWindow, ScrollsWhenSmallerAndMovesNothingWhenLarger) {
  // Far smaller than the area the controls cover, which reaches to x = 313 and below y = 144, so
  // both bars are needed.
  form_.resize(200, 100);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return form_.horizontalScrollBar()->isVisible() && form_.verticalScrollBar()->isVisible();
  }));
  form_.resize(600, 400);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return !form_.horizontalScrollBar()->isVisible() && !form_.verticalScrollBar()->isVisible();
  }));
  // Neither the scrolling before nor the extra room now may have shifted the button from its
  // stored place.
  EXPECT_EQ(form_.Button2->geometry(), QRect(168, 16, 145, 25));
}

// Each key goes to the widget that has the focus at that moment, so the steps build on each other.
// The last one shows that the order wraps round to the start button.
TEST_F(MainWindow, TabGoesThroughButtonsAndFieldsFromTheStartButton) {
  EXPECT_EQ(QApplication::focusWidget(), form_.Button1);
  const QWidget* expected[] = {form_.Edit1, form_.Button2, form_.Edit2, form_.Button1};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

// Counts the paints a widget gets, to see that repaints really draw during the run.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the widget still paints itself.
    return false;
  }
  int paints = 0;
};

// The key click returns only after the whole run, so the results can be read right away. Paints
// merely requested with update() would be merged while the run holds up the event loop, and the
// counts would stay far below the limit.
TEST_F(MainWindow, SpaceOnTheStartButtonRunsATestIntoTheStatusLines) {
  const QString path = Path("test.dat");
  form_.Edit1->setText(path);
  form_.Edit2->setText("200");
  PaintCounter label1(form_.Label1);
  PaintCounter label2(form_.Label2);
  QTest::keyClick(form_.Button1, Qt::Key_Space);
  EXPECT_TRUE(form_.Label1->text().startsWith("Dauer Schreiben: "))
      << form_.Label1->text().toStdString();
  EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "))
      << form_.Label2->text().toStdString();
  EXPECT_TRUE(form_.Label2->text().endsWith("MByte/s"));
  // Both lines are drawn before every block of both phases.
  EXPECT_GE(label1.paints, 400);
  // The limit is one paint for each of 200 blocks in each of two phases, 2 × 200 = 400, matching
  // the 200 entered above.
  EXPECT_GE(label2.paints, 400);
  // The run removes its test file when it is done.
  EXPECT_FALSE(fs::exists(path.toStdString()));
}

// "10MB" begins with digits but is no number as a whole, so it is replaced and not cut down to 10.
// The result in Label2 shows that the run then goes on. The path is new, so no question box holds
// up the call.
TEST_F(MainWindow, InvalidSizeTextIsReplacedBy200) {
  form_.Edit1->setText(Path("test.dat"));
  form_.Edit2->setText("10MB");
  form_.Button1Click();
  EXPECT_EQ(form_.Edit2->text(), "200");
  EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "));
}

// Yes and No click the button of that text; Escape and Enter go through the keyboard and so also
// test which buttons the box assigns to those keys.
enum class Answer { Yes, No, Escape, Enter };

// Answers the question box, should one open, and keeps what it showed.
class QuestionAnswerer {
 public:
  // Must be constructed before the call that may open the box. The zero timer fires once the event
  // loop runs, which is inside the box's own loop if there is one; with no message box open,
  // `asked` stays false and the other fields keep their defaults.
  explicit QuestionAnswerer(Answer answer) {
    timer_.callOnTimeout([this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // All that the tests check is copied before the answer is given, because they read it after
      // the handler has returned and the box may be gone.
      asked = true;
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
      defaultButton = box->defaultButton() != nullptr ? box->defaultButton()->text() : "";
      escapeButton = box->escapeButton() != nullptr ? box->escapeButton()->text() : "";
      Press(box, answer);
      // A box that the answer did not close would hold up the test for good.
      watchdog_.callOnTimeout([this, box] {
        // The pointer is only compared until it proves to be the active box, as the box may have
        // been destroyed by then.
        if (QApplication::activeModalWidget() != box) return;
        stillOpen = true;
        box->reject();
      });
      watchdog_.start(2000);
    });
    // Both timers act once per answerer, so a test that expects several questions needs a new
    // answerer for each.
    timer_.setSingleShot(true);
    watchdog_.setSingleShot(true);
    timer_.start(0);
  }

  bool asked = false;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;
  QString escapeButton;
  bool stillOpen = false;  // the answer did not close the box

 private:
  // Buttons are found by their German text. If none matches, the failure is recorded and the box
  // rejected, since an open box would keep the handler from returning.
  static void Press(QMessageBox* box, Answer answer) {
    switch (answer) {
      case Answer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      case Answer::Enter:
        QTest::keyClick(box, Qt::Key_Return);
        return;
      case Answer::Yes:
      case Answer::No:
        break;
    }
    const QString wanted = answer == Answer::Yes ? "Ja" : "Nein";
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == wanted) return button->click();
    }
    ADD_FAILURE() << "no button " << wanted.toStdString();
    box->reject();
  }

  QTimer timer_;
  QTimer watchdog_;
};

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, so
// a deleted file differs from the expected data too.
std::string ContentsOf(const QString& path) {
  std::ifstream file(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file picked in the open dialog may be someone's document: "Nein", Escape and Enter (the
// default) leave it and the status lines as they were.
TEST_F(MainWindow, AsksBeforeOverwritingAFileThatHoldsData) {
  const QString path = Path("wichtig.txt");
  const std::string data = "Brief an die Bank\n";
  // The temporary stream closes at the end of the statement, so the data is in the file before the
  // handler looks at it.
  std::ofstream(path.toStdString(), std::ios::binary) << data;
  form_.Edit1->setText(path);
  // Not the 200 that replaces an invalid size, so the check below would notice if a refusal reset
  // the field.
  form_.Edit2->setText("100");
  // The wording is the form's (tests/form); here it must reach the box unchanged.
  const QString question =
      QString::fromStdString(durchsatz::OverwriteQuestion(path.toStdString(), data.size()));
  struct Case {
    const char* what;
    Answer answer;
  };
  const Case refusals[] = {
      {"Nein", Answer::No}, {"Escape", Answer::Escape}, {"Enter", Answer::Enter}};
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    // An answerer works for one box only, hence a new one in each round.
    QuestionAnswerer answerer(c.answer);
    form_.Button1Click();
    ASSERT_TRUE(answerer.asked);
    EXPECT_FALSE(answerer.stillOpen);
    EXPECT_EQ(answerer.caption, QApplication::applicationDisplayName());
    EXPECT_EQ(answerer.text, question);
    EXPECT_EQ(answerer.icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.buttons, (QStringList{"Ja", "Nein"}));
    EXPECT_EQ(answerer.defaultButton, "Nein");
    EXPECT_EQ(answerer.escapeButton, "Nein");
    EXPECT_EQ(ContentsOf(path), data);
    EXPECT_EQ(form_.Label1->text(), "Label1");
    EXPECT_EQ(form_.Label2->text(), "Label2");
    EXPECT_EQ(form_.Edit2->text(), "100");
  }
  // Yes comes last because this run removes the file that the refusals need.
  QuestionAnswerer answerer(Answer::Yes);
  form_.Button1Click();
  EXPECT_TRUE(answerer.asked);
  EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "))
      << form_.Label2->text().toStdString();
  EXPECT_FALSE(fs::exists(path.toStdString()));
}

// Nothing to lose: an empty file and a new name run at once.
TEST_F(MainWindow, RunsWithoutAskingOnAnEmptyOrNewFile) {
  const QString empty = Path("leer.dat");
  // Opening and closing the stream leaves a file of zero bytes.
  std::ofstream(empty.toStdString()).close();
  for (const QString& path : {empty, Path("neu.dat")}) {
    SCOPED_TRACE(path.toStdString());
    // Puts the starting text back, so that the result of the first round cannot pass for that of
    // the second.
    form_.Label2->setText("Label2");
    form_.Edit1->setText(path);
    form_.Edit2->setText("100");
    // Should a question open against expectation, "Nein" closes it and the test fails instead of
    // hanging.
    QuestionAnswerer answerer(Answer::No);
    form_.Button1Click();
    // Without a box, the answerer's timer may not have had its turn yet; it gets it here, before
    // `asked` is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answerer.asked);
    EXPECT_TRUE(form_.Label2->text().startsWith("Dauer Lesen: "));
    EXPECT_FALSE(fs::exists(path.toStdString()));
  }
}

// Answers the modal file dialog once it is open.
void WhenDialogOpens(const std::function<void(QFileDialog*)>& answer) {
  // The timer keeps its own copy of `answer`, but what that captured by reference must still exist
  // when the dialog opens. The tests ensure this by calling Button2Click in the same scope.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog open";
    answer(dialog);
  });
}

// Types into the dialog's name field as a user would, and presses Enter.
void TypeAndConfirm(QFileDialog* dialog, const QString& name) {
  // "fileNameEdit" is the object name inside Qt's own dialog, so this works with that one and not
  // with a native dialog of the desktop.
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  edit->setFocus();
  // The field may already offer a path; with all of it selected, insert() replaces it and does not
  // add to it.
  edit->selectAll();
  edit->insert(name);  // keyClicks knows no umlauts
  QTest::keyClick(edit, Qt::Key_Return);
  // An accepted dialog is hidden by the time the key click returns. One still visible has refused
  // the name and must be rejected, or Button2Click would not return.
  if (dialog->isVisible()) {
    ADD_FAILURE() << "the dialog did not take " << name.toStdString();
    dialog->reject();
  }
}

// The dialog must accept a name whether or not the file exists, as a test file is usually a new
// one. The first path is created beforehand, the second is not.
TEST_F(MainWindow, DialogPutsTheConfirmedPathIntoThePathField) {
  const QString existing = Path("vorhanden.dat");
  std::ofstream(existing.toStdString()) << "x";
  const QString fresh = Path("neu.dat");
  struct Case {
    const char* what;
    QString typed;
    QString pathField;
  };
  const Case cases[] = {
      {"an existing file", existing, existing},
      {"a file that does not exist yet", fresh, fresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WhenDialogOpens([&](QFileDialog* dialog) { TypeAndConfirm(dialog, c.typed); });
    form_.Button2Click();
    EXPECT_EQ(form_.Edit1->text(), c.pathField);
  }
}

// After the first dialog the path field is changed by hand, so the field and the last confirmed
// path differ. What the second dialog offers then shows that it starts from the confirmed path and
// not from the field.
TEST_F(MainWindow, DialogOpensWithTheLastConfirmedPathAndCancelKeepsTheField) {
  const QString chosen = Path("gewählt.dat");
  WhenDialogOpens([&](QFileDialog* dialog) { TypeAndConfirm(dialog, chosen); });
  form_.Button2Click();
  form_.Edit1->setText("/von/hand/getippt.dat");
  QStringList offered;
  QPoint place;
  QPoint expectedPlace;
  WhenDialogOpens([&](QFileDialog* dialog) {
    // Selection and place are read while the dialog is open and checked after the handler has
    // returned.
    offered = dialog->selectedFiles();
    // Centred across the screen, a third of the free height above it.
    const QRect screen = form_.screen()->geometry();
    const QSize size = dialog->frameGeometry().size();
    // On a screen of 1920 × 1080, a dialog of 640 × 480 belongs at (640, 200): 1280 / 2 across and
    // 600 / 3 down.
    expectedPlace = {(screen.width() - size.width()) / 2, (screen.height() - size.height()) / 3};
    place = dialog->frameGeometry().topLeft();
    dialog->reject();
  });
  form_.Button2Click();
  EXPECT_EQ(offered, QStringList{chosen});
  EXPECT_EQ(place, expectedPlace);
  EXPECT_EQ(form_.Edit1->text(), "/von/hand/getippt.dat");
}

// Needs Q_OBJECT because QDesktopServices calls the handler through its slot's name. As the class
// is defined in a .cpp file, the moc output is included at the end.
class UrlCatcher : public QObject {
  Q_OBJECT

 public slots:
  // The name is given as the string "open" to setUrlHandler, so both must change together.
  void open(const QUrl& url) { urls.append(url); }

 public:
  QList<QUrl> urls;
};

TEST_F(MainWindow, OnlyALeftClickOnTheAddressTurnsItNavyAndOpensIt) {
  UrlCatcher catcher;
  // The address is a build setting; its handler is the one for whatever scheme it has.
  const QString scheme = QUrl(DURCHSATZ_WEB_ADDRESS).scheme();
  // From here on, addresses of this scheme go to the catcher and no browser is started.
  QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  const QColor before = form_.Label6->palette().color(QPalette::WindowText);
  const QPoint inside(2, 2);
  struct Case {
    const char* why;
    Qt::MouseButton pressed;
    Qt::MouseButton released;
    QPoint releasedAt;
  };
  const Case notClicks[] = {
      {"the right button", Qt::RightButton, Qt::RightButton, inside},
      {"pressed with the right button, released with the left", Qt::RightButton, Qt::LeftButton,
       inside},
      {"pressed with the left button, released with the right", Qt::LeftButton, Qt::RightButton,
       inside},
      {"released outside the address", Qt::LeftButton, Qt::LeftButton, QPoint(-3, -3)},
  };
  // The cases that must do nothing come first, while the label still has its first colour; a real
  // click changes it for good.
  for (const Case& c : notClicks) {
    SCOPED_TRACE(c.why);
    QTest::mousePress(form_.Label6, c.pressed, {}, inside);
    QTest::mouseRelease(form_.Label6, c.released, {}, c.releasedAt);
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(form_.Label6->palette().color(QPalette::WindowText), before);
  }
  // The second click shows that the address still opens once it is navy.
  for (int click = 0; click < 2; ++click) {
    QTest::mouseClick(form_.Label6, Qt::LeftButton, {}, inside);
    EXPECT_EQ(form_.Label6->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  }
  // The catcher is a local object, so the handler is removed before it goes out of scope.
  QDesktopServices::unsetUrlHandler(scheme);
  EXPECT_EQ(before, QColor(Qt::blue));
  // Exactly two entries, one for each real click and none from the four cases before.
  EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(DURCHSATZ_WEB_ADDRESS), QUrl(DURCHSATZ_WEB_ADDRESS)}));
}

}  // namespace

#include "main_window_test.moc"
