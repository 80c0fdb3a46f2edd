// On a real X server the status lines bypass Qt's backing store; what reaches the window must
// be exactly what a Qt label of the line's size, font and colours shows, at the line's place.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/support/xdg_folders.h"
#include "tests/ui/label_paint.h"
#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

using durchsatz::testing::BackingStorePixels;
using durchsatz::testing::ExpectEveryRowEqual;
using durchsatz::testing::LabelPaint;

const QString kArtifact = QStringLiteral("status_line");

// The window's pixels under a widget, as the X server holds them.
QImage ScreenPixels(QWidget* widget) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  const auto window = static_cast<xcb_window_t>(widget->window()->winId());
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(at.x()),
                    static_cast<int16_t>(at.y()), static_cast<uint16_t>(widget->width()),
                    static_cast<uint16_t>(widget->height()), ~0u),
      nullptr);
  QImage pixels;
  if (reply != nullptr) {
    pixels =
        QImage(xcb_get_image_data(reply), widget->width(), widget->height(), QImage::Format_RGB32)
            .copy();
    std::free(reply);
  }
  xcb_disconnect(connection);
  return pixels;
}

// The server takes our requests and the line's own connection's in its own order, so the
// picture is awaited, without serving Qt's event loop, which would repaint the window itself.
QImage ScreenPixelsOnceEqual(QWidget* widget, const QImage& expected) {
  QImage pixels;
  for (int tries = 0; tries < 200; ++tries) {
    pixels = ScreenPixels(widget);
    if (pixels == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pixels;
}

void ExpectLineShows(TStatusLabel* line, const QString& text) {
  SCOPED_TRACE(text.toStdString());
  const QImage expected = LabelPaint(line, text);
  ExpectEveryRowEqual(ScreenPixelsOnceEqual(line, expected), expected, kArtifact);
}

class StatusLineOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    // Framed and fitted by the window manager, the window is not moved or resized under us.
    ASSERT_TRUE(QTest::qWaitFor([this] {
      return form_.frameGeometry() == QRect(204, 106, 336, 188);
    })) << "the window manager did not frame the window";
    // Qt's first paint must be on the screen before the lines go their own way.
    ASSERT_TRUE(QTest::qWaitFor([this] {
      return ScreenPixels(form_.Label2) == LabelPaint(form_.Label2, QStringLiteral("Label2"));
    }));
  }

  void Show(durchsatz::Phase line, const QString& text) {
    form_.Behaviour.SetStatusText(line, text.toStdString());
    form_.Behaviour.RepaintStatus(durchsatz::Phase::Write);
    form_.Behaviour.RepaintStatus(durchsatz::Phase::Read);
  }

  TForm1 form_;
};

TEST_F(StatusLineOnX11, PaintNowPutsExactlyQtsPictureOnTheWindow) {
  const char* texts[] = {"Schreibe 0 MByte von 200 MByte",
                         "Schreibe 199 MByte von 200 MByte",
                         "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s",
                         "Dauer Lesen: 00:00:01 Rate :1234.567MByte/s",
                         "x",
                         "Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"};
  for (const char* text : texts) {
    Show(durchsatz::Phase::Write, QString::fromUtf8(text));
    ExpectLineShows(form_.Label1, QString::fromUtf8(text));
  }
}

// Only what changes from block to block is sent; the lines end as Qt paints the last texts.
TEST_F(StatusLineOnX11, ARunOfBlocksEndsWithQtsPictureOfTheLastTexts) {
  for (int block = 0; block < 120; ++block) {
    Show(durchsatz::Phase::Write, QStringLiteral("Schreibe %1 MByte von 120 MByte").arg(block));
  }
  const QString written = QStringLiteral("Dauer Schreiben: 00:00:01 Rate :97.000MByte/s");
  Show(durchsatz::Phase::Write, written);
  for (int block = 0; block < 120; ++block) {
    Show(durchsatz::Phase::Read, QStringLiteral("Lese %1MByte").arg(block));
  }
  ExpectLineShows(form_.Label1, written);
  ExpectLineShows(form_.Label2, QStringLiteral("Lese 119MByte"));
  // The same pixels would come from Qt's repaint; that Qt's backing store still holds the
  // first texts shows that the lines went straight to the window.
  EXPECT_EQ(BackingStorePixels(form_.Label2), LabelPaint(form_.Label2, QStringLiteral("Label2")));
}

// A window uncovered during a run has lost its lines; the next block brings them back whole,
// not only the digits that changed.
TEST_F(StatusLineOnX11, AfterAnExposeDuringARunTheLinesAreWholeAgain) {
  Show(durchsatz::Phase::Write, QStringLiteral("Dauer Schreiben: 00:00:01 Rate :97.000MByte/s"));
  Show(durchsatz::Phase::Read, QStringLiteral("Lese 0MByte"));
  ExpectLineShows(form_.Label2, QStringLiteral("Lese 0MByte"));

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const QPoint corner = form_.Label1->mapToGlobal(QPoint(0, 0));
  const xcb_window_t cover = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->black_pixel, 1};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root,
                    static_cast<std::int16_t>(corner.x()), static_cast<std::int16_t>(corner.y()),
                    320, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection, cover);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_unmap_window(connection, cover);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);

  // The uncovering reaches the line's connection a moment later; blocks go on meanwhile.
  QString text;
  for (int block = 1; block < 200; ++block) {
    text = QStringLiteral("Lese %1MByte").arg(block);
    Show(durchsatz::Phase::Read, text);
    if (ScreenPixels(form_.Label1) == LabelPaint(form_.Label1, form_.Label1->text()) &&
        ScreenPixels(form_.Label2) == LabelPaint(form_.Label2, text)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ExpectLineShows(form_.Label1, form_.Label1->text());
  ExpectLineShows(form_.Label2, text);
}

// New colours or a new font during a run change every pixel of the line, not only those of
// the digits that changed.
TEST_F(StatusLineOnX11, ANewLookDuringARunBringsTheWholeLine) {
  Show(durchsatz::Phase::Write, QStringLiteral("Schreibe 1 MByte von 200 MByte"));
  ExpectLineShows(form_.Label1, QStringLiteral("Schreibe 1 MByte von 200 MByte"));
  QPalette palette = form_.Label1->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 200));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 160));
  form_.Label1->setPalette(palette);
  Show(durchsatz::Phase::Write, QStringLiteral("Schreibe 2 MByte von 200 MByte"));
  ExpectLineShows(form_.Label1, QStringLiteral("Schreibe 2 MByte von 200 MByte"));
  QFont font = form_.Label1->font();
  font.setBold(true);
  form_.Label1->setFont(font);
  Show(durchsatz::Phase::Write, QStringLiteral("Schreibe 3 MByte von 200 MByte"));
  ExpectLineShows(form_.Label1, QStringLiteral("Schreibe 3 MByte von 200 MByte"));
}

// A line partly scrolled out of view must not be drawn over the scroll bar beside it.
TEST_F(StatusLineOnX11, APartlyScrolledOutLineLeavesTheScrollBarAlone) {
  form_.resize(200, 150);
  QScrollBar* bar = form_.verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return bar->isVisible() &&
           ScreenPixels(bar) == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }));
  ASSERT_LT(bar->mapTo(&form_, QPoint(0, 0)).x(), form_.Label1->mapTo(&form_, QPoint(305, 0)).x());
  Show(durchsatz::Phase::Write,
       QStringLiteral("Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"));
  const QImage expected = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ExpectEveryRowEqual(ScreenPixelsOnceEqual(bar, expected), expected, kArtifact);
}

}  // namespace

// Needs the X server that CI (or scripts/with-x-session) names in DURCHSATZ_TEST_DISPLAY.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QByteArray display = qgetenv("DURCHSATZ_TEST_DISPLAY");
  if (display.isEmpty()) {
    std::fprintf(stderr, "DURCHSATZ_TEST_DISPLAY names no X server\n");
    return 1;
  }
  qputenv("DISPLAY", display);
  qputenv("QT_QPA_PLATFORM", "xcb");
  const durchsatz::testing::XdgFolders xdg;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
