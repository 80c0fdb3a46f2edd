/*
 * Turns lines of text into the bytes of a PNG without touching the disk. LinesPng widens the text,
 * DrawnLines measures it and draws it into a bitmap whose pixels lie in plain memory, and
 * EncodedPng passes those pixels through the imaging component onto a memory stream that
 * StreamBytes reads back. The DrawnLines object owns the pixels, so it has to outlive the
 * encoding. A failure in making the bitmap, encoding or reading back ends as an empty string.
 */
#include "win32/toolbox/profile_picture.h"

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>

#include "win32/gdi_object.h"
#include "win32/toolbox/wide_text.h"

namespace {

using Microsoft::WRL::ComPtr;

constexpr int kMargin = 16;
constexpr int kFontHeight = 16;  // pixels, as the Qt view's fixed font at 96 dpi

// The pixels of a top-down 32-bit DIB section with the lines drawn on it.
class DrawnLines {
 public:
  // The negative height asks for that character height, not that cell height. The picture's size
  // follows from the text, so the lines are measured with the font selected before the bitmap
  // exists.
  explicit DrawnLines(const std::vector<std::wstring>& lines)
      : dc_(CreateCompatibleDC(nullptr)),
        font_(CreateFontW(-kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                          FIXED_PITCH | FF_MODERN, L"Courier New")) {
    const HGDIOBJ previousFont = SelectObject(dc_, font_.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    int textWidth = 0;
    for (const std::wstring& line : lines) {
      SIZE size{};
      GetTextExtentPoint32W(dc_, line.c_str(), static_cast<int>(line.size()), &size);
      textWidth = std::max(textWidth, static_cast<int>(size.cx));
    }
    width_ = textWidth + 2 * kMargin;
    height_ = static_cast<int>(lines.size()) * lineHeight + 2 * kMargin;
    BITMAPINFO info{};
    // The negative height puts the top row first in memory, the order in which
    // CreateBitmapFromMemory reads rows; a positive one would turn the picture upside down.
    info.bmiHeader = {sizeof info.bmiHeader, width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ =
        GdiObject<HBITMAP>(CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0));
    // pixels_ is null here, which is what Drawn reports. The font is deselected on this way out
    // too, since GDI does not delete an object that is still selected into a device context.
    if (bitmap_.get() == nullptr) {
      SelectObject(dc_, previousFont);
      return;
    }
    const HGDIOBJ previousBitmap = SelectObject(dc_, bitmap_.get());
    const RECT all{0, 0, width_, height_};
    // A new DIB section is all zeros, which is black, so the white has to be painted before the
    // dark text.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0x20, 0x20, 0x20));
    int y = kMargin;
    for (const std::wstring& line : lines) {
      TextOutW(dc_, kMargin, y, line.c_str(), static_cast<int>(line.size()));
      y += lineHeight;
    }
    // GDI may batch its drawing calls. The pixels are read straight from memory later, so the
    // batch must be carried out first.
    GdiFlush();
    SelectObject(dc_, previousBitmap);
    SelectObject(dc_, previousFont);
  }
  ~DrawnLines() { DeleteDC(dc_); }
  DrawnLines(const DrawnLines&) = delete;
  DrawnLines& operator=(const DrawnLines&) = delete;

  bool Drawn() const { return pixels_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  BYTE* Pixels() const { return static_cast<BYTE*>(pixels_); }

 private:
  HDC dc_;
  GdiObject<HFONT> font_;
  GdiObject<HBITMAP> bitmap_;
  // Memory of bitmap_, not freed on its own; it is valid only as long as bitmap_ lives.
  void* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// COM for this thread while the picture is encoded; a thread that has it already keeps it.
class ComForThread {
 public:
  ComForThread() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComForThread() {
    // S_FALSE, for a thread already initialised in this mode, counts as success and needs its own
    // CoUninitialize. A thread in the other mode gives a failure code, and an uninitialise here
    // would then take away a reference that belongs to someone else.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThread(const ComForThread&) = delete;
  ComForThread& operator=(const ComForThread&) = delete;

 private:
  HRESULT result_;
};

std::string StreamBytes(IStream& stream) {
  STATSTG stat{};
  if (FAILED(stream.Stat(&stat, STATFLAG_NONAME))) return {};
  std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
  const LARGE_INTEGER start{};
  ULONG read = 0;
  // Encoding leaves the stream's position behind the written data, so reading starts with a seek
  // to the front. A short read counts as a failure: half a PNG is never returned.
  if (FAILED(stream.Seek(start, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream.Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
      read != bytes.size()) {
    return {};
  }
  return bytes;
}

std::string EncodedPng(const DrawnLines& drawn) {
  // Declared before the COM pointers and so destroyed after them: they must be released before
  // CoUninitialize runs.
  const ComForThread com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmap> source;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  // Four bytes a pixel, so 432 pixels make a row of 1728 bytes. Such rows are already multiples of
  // four, and the DIB adds no padding.
  const UINT stride = static_cast<UINT>(drawn.Width()) * 4;
  // Each step needs the ones before it, and the first failure skips the rest. The BGR format
  // ignores the fourth byte, which GDI does not keep as an alpha value. No size is set on the
  // frame, so WriteSource takes the source's. The frame is committed before the encoder, which
  // finishes the file.
  const bool encoded =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateBitmapFromMemory(
          static_cast<UINT>(drawn.Width()), static_cast<UINT>(drawn.Height()),
          GUID_WICPixelFormat32bppBGR, stride, stride * static_cast<UINT>(drawn.Height()),
          drawn.Pixels(), &source)) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) &&
      SUCCEEDED(frame->Initialize(options.Get())) &&
      SUCCEEDED(frame->WriteSource(source.Get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
      SUCCEEDED(encoder->Commit());
  return encoded ? StreamBytes(*stream.Get()) : std::string();
}

}  // namespace

std::string LinesPng(const std::vector<std::string>& lines) {
  std::vector<std::wstring> wide;
  for (const std::string& line : lines) wide.push_back(WideText(line));
  const DrawnLines drawn(wide);
  return drawn.Drawn() ? EncodedPng(drawn) : std::string();
}
