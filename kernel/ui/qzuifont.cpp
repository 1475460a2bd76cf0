#include "kernel/ui/qzuifont.h"

namespace {

struct UIFonts {
  HFONT normal = nullptr, bold = nullptr, small = nullptr;
  UIFonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW base{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      base = metrics.lfMessageFont;
    } else {
      base.lfHeight = -11;
      lstrcpynW(base.lfFaceName, L"Tahoma", LF_FACESIZE);
    }
    normal = CreateFontIndirectW(&base);
    LOGFONTW b = base;
    b.lfWeight = FW_BOLD;
    bold = CreateFontIndirectW(&b);
    LOGFONTW s = base;
    s.lfHeight = base.lfHeight * 5 / 6;
    small = CreateFontIndirectW(&s);
  }
};

UIFonts& Fonts() {
  static UIFonts fonts;
  return fonts;
}

}  // namespace

HFONT QzGetUIFont(int id) {
  UIFonts& f = Fonts();
  HFONT font = id == 104 ? f.bold : id == 110 ? f.small : f.normal;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int QzGetUIFontTextHeight(int id, const wchar_t* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(id));
  SIZE size{};
  GetTextExtentPoint32W(dc, text ? text : L"|", text ? lstrlenW(text) : 1, &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cy;
}
