/*
 * Draws a chart with text lines under it into a GDI bitmap and turns that bitmap into the bytes of
 * a PNG file in memory. ChartAndLinesPng sets up COM, has DrawPicture paint the bitmap off screen
 * and hands it to EncodedPng, which encodes it through WIC into a memory stream. A WIC or stream
 * call that fails makes the result an empty string, and nothing is written to disk here.
 */
#include "win32/toolbox/compare_picture.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>

#include "win32/gdi_object.h"
#include "win32/toolbox/chart_painter.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

// The chart at a size that reads well, as the Qt page draws it.
constexpr int kChartWidth = 960;
constexpr int kChartHeight = 480;

// Owns one COM reference and releases it at the end of the scope, which covers the early returns
// of EncodedPng. Copying is barred because two owners would release the same reference twice.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;

  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface** out() { return &pointer_; }
  void** outVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// A white bitmap with the chart on top and the lines below it.
HBITMAP DrawPicture(const durchsatz::ChartModel& chart, const std::vector<std::string>& lines) {
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  GdiObject<HFONT> font(CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    FF_SWISS, L"Arial"));
  GdiObject<HFONT> fixed(CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                     FIXED_PITCH | FF_MODERN, L"Courier New"));
  const HGDIOBJ previousFont = SelectObject(dc, fixed.get());
  const int margin = 12;
  int width = kChartWidth;
  int lineHeight = static_cast<int>(TextSize(dc, L"Ag").cy);
  for (const std::string& line : lines) {
    width = std::max(width, static_cast<int>(TextSize(dc, WideText(line)).cx) + 2 * margin);
  }
  const int height = kChartHeight + 2 * margin + lineHeight * static_cast<int>(lines.size());
  // Made from the screen's DC: a new memory DC holds a one-bit bitmap, and a bitmap compatible
  // with that would be black and white.
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
  const RECT whole{0, 0, width, height};
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECT chartArea{0, 0, width, kChartHeight};
  PaintChart(dc, chartArea, chart, font.get(), 96);
  SelectObject(dc, fixed.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x20, 0x20, 0x20));
  int top = kChartHeight + margin;
  for (const std::string& line : lines) {
    const std::wstring text = WideText(line);
    TextOutW(dc, margin, top, text.c_str(), static_cast<int>(text.size()));
    top += lineHeight;
  }
  // The old objects go back in first, so that the font and the returned bitmap belong to no DC
  // when they are deleted.
  SelectObject(dc, previousFont);
  SelectObject(dc, previousBitmap);
  DeleteDC(dc);
  return bitmap;
}

std::string EncodedPng(HBITMAP bitmap) {
  ComPointer<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.outVoid()))) {
    return "";
  }
  ComPointer<IWICBitmap> source;
  ComPointer<IStream> stream;
  ComPointer<IWICBitmapEncoder> encoder;
  ComPointer<IWICBitmapFrameEncode> frame;
  // Each call needs what an earlier one made, and the chain stops at the first failure. The frame
  // has to be committed before the encoder.
  if (FAILED(
          factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.out())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->WriteSource(source.get(), nullptr)) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    return "";
  }
  HGLOBAL memory = nullptr;
  if (FAILED(GetHGlobalFromStream(stream.get(), &memory))) return "";
  // The memory block can be larger than the data in it, so the length is taken from the stream.
  STATSTG size{};
  if (FAILED(stream->Stat(&size, STATFLAG_NONAME))) return "";
  const auto* bytes = static_cast<const char*>(GlobalLock(memory));
  // Copied out while the stream lives: created with TRUE, it frees the memory block with its last
  // release.
  std::string png(bytes, static_cast<std::size_t>(size.cbSize.QuadPart));
  GlobalUnlock(memory);
  return png;
}

}  // namespace

std::string ChartAndLinesPng(const durchsatz::ChartModel& chart,
                             const std::vector<std::string>& lines) {
  // The window's thread may have COM set up already, in either model; it stays as it was.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const GdiObject<HBITMAP> bitmap(DrawPicture(chart, lines));
  std::string png = EncodedPng(bitmap.get());
  // S_FALSE, COM being set up already in the same model, counts as success and needs its
  // CoUninitialize too; a refusal for the other model must not get one.
  if (SUCCEEDED(com)) CoUninitialize();
  return png;
}
