// On a real X server the status lines bypass Qt's backing store; what reaches the window must
// be exactly what a Qt label of the line's size, font and colours shows, at the line's place.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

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

// Qt's own paint of a text in a plain label standing in for the status line.
QImage LabelPaint(const TStatusLabel* line, const char* text) {
  QLabel label(QString::fromUtf8(text));
  label.setFont(line->font());
  label.setPalette(line->palette());
  label.resize(line->size());
  return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(StatusLineOnX11, PaintNowPutsExactlyQtsPictureOnTheWindow) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(200);  // let the window manager frame it and Qt paint it once
  const char* texts[] = {"Schreibe 0 MByte von 200 MByte",
                         "Schreibe 199 MByte von 200 MByte",
                         "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s",
                         "Dauer Lesen: 00:00:01 Rate :1234.567MByte/s",
                         "x",
                         "Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    form.SetStatusText(durchsatz::StatusLine::Write, text);
    form.RepaintStatus(durchsatz::StatusLine::Write);
    const QImage onScreen = ScreenPixels(form.Label1);
    ASSERT_FALSE(onScreen.isNull());
    const QImage expected = LabelPaint(form.Label1, text);
    for (int row = 0; row < expected.height(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(onScreen.copy(0, row, onScreen.width(), 1),
                expected.copy(0, row, expected.width(), 1));
    }
  }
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
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
