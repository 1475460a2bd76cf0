/*
 * Measures and draws single runs of text with the program's UI fonts. Each call builds its own
 * FontDC, so no device context is kept between calls. Draw renders into a temporary DIB section
 * shaped like the caller's bitmap, then copies the pixels out.
 */
#include "kernel/ui/qzdibtextgdi.h"

#include <cstring>

#include "kernel/ui/qzuifont.h"

namespace {

// A memory device context with a UI font selected. Restores and frees what it took.
class FontDC {
 public:
  explicit FontDC(int font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_) oldFont_ = SelectObject(dc_, QzGetUIFont(font));
  }
  ~FontDC() {
    if (!dc_) return;
    // Null when Select was never called, as in the two measuring methods.
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    SelectObject(dc_, oldFont_);
    DeleteDC(dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC get() const { return dc_; }
  void Select(HBITMAP bitmap) {
    HGDIOBJ old = SelectObject(dc_, bitmap);
    // The first bitmap displaced is the context's own; a later Select must not overwrite it, or
    // the destructor would put back the wrong one.
    if (!oldBitmap_) oldBitmap_ = old;
  }

 private:
  HDC dc_;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

class GdiDibText final : public IQzDibText {
 public:
  int LineHeight(int font) override {
    FontDC dc(font);
    TEXTMETRICW metrics{};
    return dc.get() && GetTextMetricsW(dc.get(), &metrics) ? metrics.tmHeight : 0;
  }

  SIZE Measure(int font, const wchar_t* text, int length) override {
    FontDC dc(font);
    SIZE size{};
    if (!dc.get() || !text || length <= 0 || !GetTextExtentPoint32W(dc.get(), text, length, &size)) return SIZE{0, 0};
    return size;
  }

  HRESULT Draw(int font, const BITMAPINFOHEADER& header, void* bits, int x, const wchar_t* text, int length,
               COLORREF ink, COLORREF paper) override {
    if (!bits || (!text && length > 0) || length < 0) return E_POINTER;
    if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0)
      return E_INVALIDARG;
    // A negative height marks a top-down bitmap: -20 means 20 rows.
    const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    BITMAPINFO info{};
    info.bmiHeader = header;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    void* section = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &section, nullptr, 0);
    if (!dib || !section) {
      if (dib) DeleteObject(dib);
      return E_OUTOFMEMORY;
    }
    HRESULT hr = E_FAIL;
    {
      FontDC dc(font);  // deselects the DIB section before it is deleted
      if (dc.get()) {
        dc.Select(dib);
        SetTextAlign(dc.get(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
        SetTextColor(dc.get(), ink);
        SetBkColor(dc.get(), paper);
        const RECT all{0, 0, header.biWidth, rows};
        if (ExtTextOutW(dc.get(), x, 0, ETO_OPAQUE, &all, text, static_cast<UINT>(length), nullptr)) {
          // GDI may batch its drawing, so it must be finished before the section's memory is read.
          GdiFlush();
          // At 32 bits a pixel rows have no padding: 100 by 20 is 8000 bytes. The section was made
          // from the same header, so the row order matches too.
          std::memcpy(bits, section, static_cast<size_t>(header.biWidth) * rows * 4);
          hr = S_OK;
        }
      }
    }
    DeleteObject(dib);
    return hr;
  }
};

}  // namespace

IQzDibText* QzDibText_Gdi() {
  static GdiDibText text;
  return &text;
}
