// On a real X server the status lines bypass Qt's backing store; what reaches the window must
// be exactly what Qt's own paint of the line shows, at the line's place.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "tests/support/xdg_folders.h"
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

// Both pictures of a mismatch, for a human to compare.
void KeepPictures(const QImage& onScreen, const QImage& expected, int number) {
  const QString folder = qEnvironmentVariable("DURCHSATZ_TEST_ARTIFACTS");
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  const QString name = folder + QStringLiteral("/status_line_%1_").arg(number);
  onScreen.save(name + QStringLiteral("bildschirm.png"));
  expected.save(name + QStringLiteral("qt.png"));
}

TEST(StatusLineOnX11, PaintNowPutsExactlyQtsPictureOnTheWindow) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Framed and fitted by the window manager, the window is not moved or resized under us.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry() == QRect(204, 106, 336, 188); }))
      << "the window manager did not frame the window";
  const char* texts[] = {"Schreibe 0 MByte von 200 MByte", "Schreibe 199 MByte von 200 MByte",
                         "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s", "x",
                         "Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"};
  int number = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ++number;
    form.SetStatusText(durchsatz::StatusLine::Write, text);
    form.RepaintStatus(durchsatz::StatusLine::Write);
    const QImage onScreen = ScreenPixels(form.Label1);
    const QImage expected = form.Label1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(onScreen.isNull());
    EXPECT_EQ(onScreen, expected);
    if (onScreen != expected) KeepPictures(onScreen, expected, number);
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
  const durchsatz::testing::XdgFolders xdg;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
