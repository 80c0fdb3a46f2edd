// On a Wayland compositor the status lines bypass Qt's backing store through surfaces of their
// own: what the compositor is given, and what it puts on the screen, must be exactly what a Qt
// label of the line's size, font and colours shows, in the line's place in the window.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/qt_print.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/label_paint.h"
#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

using durchsatz::testing::BackingStorePixels;
using durchsatz::testing::ExpectEveryRowEqual;
using durchsatz::testing::LabelPaint;

// How long the compositor may take to show what it was given (Weston fades a new window in).
constexpr int kPatience = 30000;

// The whole screen as the compositor composes it (weston-screenshooter, which needs Weston's
// --debug and a renderer).
QImage Screenshot() {
  durchsatz::testing::TempFolder folder;
  QProcess shooter;
  shooter.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0) return QImage();
  const QStringList shots = QDir(QString::fromStdString(folder.Path().string()))
                                .entryList({QStringLiteral("*.png")}, QDir::Files);
  if (shots.size() != 1) return QImage();
  return QImage(QString::fromStdString(folder / shots.front().toStdString()))
      .convertToFormat(QImage::Format_RGB32);
}

// Every place where `part` lies in `whole`, pixel for pixel.
std::vector<QPoint> Find(const QImage& whole, const QImage& part) {
  std::vector<QPoint> places;
  const auto rowBytes = static_cast<std::size_t>(part.width()) * 4;
  for (int y = 0; y + part.height() <= whole.height(); ++y) {
    for (int x = 0; x + part.width() <= whole.width(); ++x) {
      int row = 0;
      while (row < part.height() && std::memcmp(whole.constScanLine(y + row) + x * 4,
                                                part.constScanLine(row), rowBytes) == 0) {
        ++row;
      }
      if (row == part.height()) places.emplace_back(x, y);
    }
  }
  return places;
}

class StatusLineOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  void Show(durchsatz::Phase line, const QString& text) {
    form_.Behaviour.SetStatusText(line, text.toStdString());
    form_.Behaviour.RepaintStatus(durchsatz::Phase::Write);
    form_.Behaviour.RepaintStatus(durchsatz::Phase::Read);
  }

  void ExpectSent(TStatusLabel* line, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    ExpectEveryRowEqual(line->SentToWayland(), LabelPaint(line, text),
                        QStringLiteral("wayland_gesendet"));
  }

  // The compositor shows each line's text once, in the line's place in the window, found
  // from a label that Qt paints itself. Weston fades a new window in, and Qt may still have
  // to draw the window: the screen is looked at again, the event loop served in between,
  // until the window is whole.
  void ExpectOnScreenInPlace(const std::vector<std::pair<TStatusLabel*, QString>>& lines) {
    const QImage marker = BackingStorePixels(form_.Label4);
    QImage screen;
    std::vector<QPoint> markerAt;
    std::vector<std::vector<QPoint>> found(lines.size());
    const auto allFound = [&] {
      return markerAt.size() == 1 &&
             std::all_of(found.begin(), found.end(), [](auto& at) { return !at.empty(); });
    };
    for (QDeadlineTimer deadline(kPatience); !allFound() && !deadline.hasExpired();) {
      QCoreApplication::processEvents();
      screen = Screenshot();
      ASSERT_FALSE(screen.isNull()) << "weston-screenshooter made no picture";
      markerAt = Find(screen, marker);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        found[i] = Find(screen, LabelPaint(lines[i].first, lines[i].second));
      }
    }
    if (!allFound()) durchsatz::testing::KeepPicture(screen, QStringLiteral("wayland_bildschirm"));
    ASSERT_TRUE(allFound());
    const qreal ratio = form_.devicePixelRatioF();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i].second.toStdString());
      const QPoint place = markerAt.front() + (lines[i].first->pos() - form_.Label4->pos()) * ratio;
      EXPECT_EQ(found[i], std::vector<QPoint>{place});
    }
  }

  // The compositor shows none of the texts anywhere, once it and the event loop have caught
  // up.
  void ExpectNowhereOnScreen(const std::vector<std::pair<TStatusLabel*, QString>>& lines) {
    QImage screen;
    const auto anyFound = [&] {
      return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
        return !Find(screen, LabelPaint(line.first, line.second)).empty();
      });
    };
    for (QDeadlineTimer deadline(kPatience); !deadline.hasExpired();) {
      QCoreApplication::processEvents();
      screen = Screenshot();
      ASSERT_FALSE(screen.isNull()) << "weston-screenshooter made no picture";
      if (!anyFound()) return;
    }
    durchsatz::testing::KeepPicture(screen, QStringLiteral("wayland_bildschirm"));
    ADD_FAILURE() << "a line's text stays on the screen";
  }

  TForm1 form_;
};

TEST_F(StatusLineOnWayland, EveryPictureSentIsQtsPaintOfTheText) {
  const char* texts[] = {"Schreibe 0 MByte von 200 MByte",
                         "Schreibe 199 MByte von 200 MByte",
                         "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s",
                         "Dauer Lesen: 00:00:01 Rate :1234.567MByte/s",
                         "",
                         "Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"};
  for (const char* text : texts) {
    Show(durchsatz::Phase::Write, QString::fromUtf8(text));
    ExpectSent(form_.Label1, QString::fromUtf8(text));
  }
}

// The compositor shows the lines' last pictures in their places, while Qt's backing store
// still holds the first texts: the lines went their own way, through the compositor.
TEST_F(StatusLineOnWayland, TheScreenShowsTheLastTextsInTheLinesPlaces) {
  for (int block = 0; block < 300; ++block) {
    Show(durchsatz::Phase::Write, QStringLiteral("Schreibe %1 MByte von 300 MByte").arg(block));
  }
  const QString written = QStringLiteral("Dauer Schreiben: 00:00:01 Rate :97.000MByte/s");
  Show(durchsatz::Phase::Write, written);
  for (int block = 0; block < 300; ++block) {
    Show(durchsatz::Phase::Read, QStringLiteral("Lese %1MByte").arg(block));
  }
  const QString read = QStringLiteral("Lese 299MByte");
  ExpectSent(form_.Label1, written);
  ExpectSent(form_.Label2, read);
  EXPECT_EQ(BackingStorePixels(form_.Label2), LabelPaint(form_.Label2, QStringLiteral("Label2")));

  ExpectOnScreenInPlace({{form_.Label1, written}, {form_.Label2, read}});
}

// Scrolled after a run, the window's content moves beneath the lines' surfaces: the lines'
// texts must move with it, not stay behind where the lines were; the next run shows them in
// their new places.
TEST_F(StatusLineOnWayland, AfterScrollingTheLinesShowInTheirNewPlaces) {
  const QString written = QStringLiteral("Dauer Schreiben: 00:00:01 Rate :97.000MByte/s");
  Show(durchsatz::Phase::Write, written);
  QScrollBar* bar = form_.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the window has nothing to scroll";
  const QPoint before = form_.Label1->mapTo(&form_, QPoint(0, 0));
  bar->setValue(bar->maximum());
  ASSERT_NE(form_.Label1->mapTo(&form_, QPoint(0, 0)), before);
  // Qt paints the scrolled window at once, as the event loop would.
  form_.repaint();
  ExpectOnScreenInPlace({{form_.Label1, written}, {form_.Label2, QStringLiteral("Label2")}});

  const QString reading = QStringLiteral("Lese 1MByte");
  Show(durchsatz::Phase::Read, reading);
  ExpectSent(form_.Label2, reading);
  ExpectOnScreenInPlace({{form_.Label1, written}, {form_.Label2, reading}});
}

// A window made smaller than its lines must not leave their whole texts floating over its
// edge, and the lines find their surfaces again once the window is large enough.
TEST_F(StatusLineOnWayland, ALineOutsideTheShrunkenWindowLeavesAndComesBack) {
  const QString read = QStringLiteral("Lese 7MByte");
  Show(durchsatz::Phase::Read, read);
  ExpectOnScreenInPlace({{form_.Label2, read}});
  const QSize size = form_.size();
  // Narrower only: the content stays where it is, and the window's edge cuts the lines.
  form_.resize(200, size.height());
  form_.repaint();
  ASSERT_GT(form_.Label1->mapTo(form_.viewport(), QPoint(form_.Label1->width(), 0)).x(),
            form_.viewport()->width());
  ExpectNowhereOnScreen({{form_.Label1, QStringLiteral("Label1")}, {form_.Label2, read}});
  // A run in the narrow window: the lines go through Qt's paint, cut at the edge.
  Show(durchsatz::Phase::Read, QStringLiteral("Lese 0MByte"));
  EXPECT_TRUE(form_.Label2->SentToWayland().isNull());

  form_.resize(size);
  form_.repaint();
  const QString more = QStringLiteral("Lese 8MByte");
  Show(durchsatz::Phase::Read, more);
  ExpectSent(form_.Label2, more);
  ExpectOnScreenInPlace({{form_.Label1, QStringLiteral("Label1")}, {form_.Label2, more}});
}

}  // namespace
