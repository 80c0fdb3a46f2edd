/*
 * Produces the two pictures a paint test compares, a plain QLabel's own rendering and the pixels
 * in a window's backing store, both as RGB32 so that the pixel formats match, then checks them row
 * by row and keeps both on a mismatch.
 */
#include "tests/ui/label_paint.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QDir>
#include <QLabel>

#include "ui/status_label.h"

namespace durchsatz::testing {

QImage LabelPaint(const TStatusLabel* line, const QString& text) {
  QLabel label(text);
  label.setFont(line->font());
  label.setPalette(line->palette());
  label.resize(line->size());
  return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage BackingStorePixels(QWidget* widget) {
  const auto* image = dynamic_cast<const QImage*>(widget->window()->backingStore()->paintDevice());
  if (image == nullptr) return QImage();
  const qreal ratio = image->devicePixelRatio();
  // Qt places widgets in logical pixels, the image holds device pixels: at ratio 2 a widget at (8,
  // 104) of 305 x 13 is cut from (16, 208) as 610 x 26.
  const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)) * ratio, widget->size() * ratio);
  return image->copy(place).convertToFormat(QImage::Format_RGB32);
}

void KeepPicture(const QImage& picture, const QString& what) {
  static int number = 0;
  const QString folder = qEnvironmentVariable("DURCHSATZ_TEST_ARTIFACTS");
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  picture.save(folder + QStringLiteral("/%1_%2.png").arg(what).arg(++number));
}

void ExpectEveryRowEqual(const QImage& shown, const QImage& expected, const QString& what) {
  if (shown != expected) {
    KeepPicture(shown, what + QStringLiteral("_gezeigt"));
    KeepPicture(expected, what + QStringLiteral("_qt"));
  }
  // Different sizes end the check here, before the rows are compared.
  ASSERT_EQ(shown.size(), expected.size());
  for (int row = 0; row < expected.height(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(shown.copy(0, row, shown.width(), 1), expected.copy(0, row, expected.width(), 1));
  }
}

}  // namespace durchsatz::testing
