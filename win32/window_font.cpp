#include "win32/window_font.h"

#include <algorithm>

#include "form/stored_form.h"
#include "win32/window_text.h"

namespace {

GdiObject<HFONT> CreateWindowFont(int averageWidth) {
  return GdiObject<HFONT>(CreateFontA(
      -11, averageWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
}

// How much narrower the font must be for every text to fit its room; 1 when all fit.
double Squeeze(HWND window, HFONT font) {
  double squeeze = 1;
  for (const durchsatz::form::TextRoom& room : durchsatz::form::TextRooms()) {
    const SIZE size = TextSize(window, font, room.Text);
    if (size.cx > room.Pixels) squeeze = std::min(squeeze, double(room.Pixels) / size.cx);
  }
  return squeeze;
}

}  // namespace

GdiObject<HFONT> WindowFont(HWND window) {
  GdiObject<HFONT> font = CreateWindowFont(0);
  const double squeeze = Squeeze(window, font.get());
  if (squeeze >= 1) return font;
  const TEXTMETRICA metrics = FontMetrics(window, font.get());
  // Character widths round to whole pixels, so the first guess may still be a little wide.
  for (int width = static_cast<int>(metrics.tmAveCharWidth * squeeze); width > 1; --width) {
    font = CreateWindowFont(width);
    if (Squeeze(window, font.get()) >= 1) break;
  }
  return font;
}
