#include "ui/window_font.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include "form/stored_form.h"

namespace {

constexpr int kPixelHeight = 11;  // 8 points at 96 dots per inch

bool Fits(const QFont& font) {
  const QFontMetrics metrics(font);
  for (const durchsatz::form::TextRoom& room : durchsatz::form::TextRooms()) {
    const QString text =
        QString::fromUtf8(room.Text.data(), static_cast<qsizetype>(room.Text.size()));
    if (metrics.horizontalAdvance(text) > room.Pixels) return false;
  }
  return true;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  // Fonts drawn to the metrics of "MS Sans Serif" first, the usual desktop ones last.
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                    "Nimbus Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kPixelHeight);
  for (int stretch = 100; stretch > 70 && !Fits(font); stretch -= 2) font.setStretch(stretch - 2);
  return font;
}
