#pragma once

#include <QImage>
#include <QString>

class QWidget;
class TStatusLabel;

namespace durchsatz::testing {

// Qt's own paint of a text in a plain label standing in for the status line: same size,
// font, colours and device pixel ratio.
QImage LabelPaint(const TStatusLabel* line, const QString& text);

// What Qt last painted of a widget into its window's backing store, in device pixels.
QImage BackingStorePixels(QWidget* widget);

// Kept in DURCHSATZ_TEST_ARTIFACTS, named after `what`, for a human to look at.
void KeepPicture(const QImage& picture, const QString& what);

// Row by row, so that a mismatch names its first rows; both pictures of a mismatch are kept
// in DURCHSATZ_TEST_ARTIFACTS, named after `what`, for a human to compare.
void ExpectEveryRowEqual(const QImage& shown, const QImage& expected, const QString& what);

}  // namespace durchsatz::testing
