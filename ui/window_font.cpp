#include "ui/window_font.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace {

constexpr int kPixelHeight = 11;  // 8 points at 96 dots per inch

// The widest texts for the room they have: a 145-pixel button (less its frame and padding)
// and the caption before the web address, which must end before the address begins.
struct Room {
  const char* text;
  int pixels;
};
constexpr Room kRooms[] = {
    {"Temporäre Datei auswählen", 145 - 14},
    {"Test starten", 145 - 14},
    {"Mehr auf meiner Website :", 152 - 8 - 4},
};

bool Fits(const QFont& font) {
  const QFontMetrics metrics(font);
  for (const Room& room : kRooms) {
    if (metrics.horizontalAdvance(QString::fromUtf8(room.text)) > room.pixels) return false;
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
