/*
 * Reads window texts and measures texts and fonts, each measurement borrowing the window's device
 * context for one call.
 */
#include "win32/window_text.h"

std::string WindowText(HWND window) {
  // One more for the closing zero that the system writes; the resize then cuts the text to the
  // characters really copied.
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring WideWindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

SIZE TextSize(HWND window, HFONT font, std::string_view text) {
  const WindowDc dc(window);
  // Declared after dc and so destroyed before it: the font is deselected while the context is
  // still held.
  const SelectedObject chosen(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32A(dc.get(), text.data(), static_cast<int>(text.size()), &size);
  return size;
}

SIZE TextSize(HWND window, HFONT font, std::wstring_view text) {
  const WindowDc dc(window);
  const SelectedObject chosen(dc.get(), font);
  return TextSize(dc.get(), text);
}

SIZE TextSize(HDC dc, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

TEXTMETRICA FontMetrics(HWND window, HFONT font) {
  const WindowDc dc(window);
  const SelectedObject chosen(dc.get(), font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc.get(), &metrics);
  return metrics;
}

GdiObject<HFONT> MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // If the call for a given density fails, the font comes at the system's own density instead.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfMessageFont));
}
