#include "preview/previewobject/previewcaptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "captions/cc608/cc608codec.h"
#include "captions/tables/texthelpers.h"

namespace {

COLORREF Rgb(uint8_t code, COLORREF fallback) {
  switch (code) {
    case CCLib::kCc608White: return RGB(255, 255, 255);
    case CCLib::kCc608Green: return RGB(0, 255, 0);
    case CCLib::kCc608Blue: return RGB(0, 0, 255);
    case CCLib::kCc608Cyan: return RGB(0, 255, 255);
    case CCLib::kCc608Red: return RGB(255, 0, 0);
    case CCLib::kCc608Yellow: return RGB(255, 255, 0);
    case CCLib::kCc608Magenta: return RGB(255, 0, 255);
    case CCLib::kCc608Black: return RGB(0, 0, 0);
    default: return fallback;
  }
}

HFONT CaptionFont(int height, int width, bool italic, bool underline) {
  return CreateFontW(height, width, 0, 0, FW_NORMAL, italic, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, L"Lucida Console");
}

}  // namespace

CaptionGeometry Caption_Geometry(int32_t width, int32_t height) {
  return CaptionGeometry{width / 40, 4 * height / 75, width / 10, height / 10};
}

std::wstring Caption_MarkupOf(const wchar_t* text) {
  if (!text || !*text) return {};
  if (CC608_IsCommandToken(text)) return text;
  wchar_t* popOn = CC608_TextToPopOnMarkup(text);
  const std::wstring markup = popOn ? popOn : L"";
  std::free(popOn);
  return markup;
}

bool Caption_DecodeText(CCLib::CC608Screen* decoder, const wchar_t* markup, int32_t channel, double frameRate,
                        CaptionScreen* screen) {
  if (!decoder || !markup || !*markup) return false;
  CCLib::CaptionText request;
  request.time = 0;
  request.channel = channel & 3;
  request.mode = CCLib::kCaptionModePopOn;
  request.text = markup;
  request.length = static_cast<int32_t>(wcslen(markup));
  request.frameRate = frameRate;
  CCLib::CaptionData* data = nullptr;
  if (FAILED(CC608_TextToData(&request, &data, false)) || !data) return false;
  // The record is the chosen channel's, whatever its first pair says.
  data->channel = static_cast<uint32_t>(channel & 3);
  const uint32_t selected = static_cast<uint32_t>(channel & 3);
  const bool any = data->size > CCLib::kCaptionDataHeaderSize &&
                   (decoder->GetChannel() == selected || SUCCEEDED(decoder->SetChannel(selected))) &&
                   SUCCEEDED(decoder->FeedRecord(data, screen));
  std::free(data);
  return any;
}

HRESULT Caption_DrawScreen(const CaptionScreen& screen, uint8_t* pixels, int32_t width, int32_t height,
                           int32_t stride, bool bottomUp) {
  if (!pixels || width <= 0 || height <= 0) return E_INVALIDARG;
  const CaptionGeometry g = Caption_Geometry(width, height);
  if (g.cellWidth <= 0 || g.cellHeight <= 0) return S_FALSE;
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!section) {
    if (dc) DeleteDC(dc);
    return E_OUTOFMEMORY;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, section);
  auto row = [&](int32_t y) { return pixels + static_cast<intptr_t>(bottomUp ? height - 1 - y : y) * stride; };
  for (int32_t y = 0; y < height; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * width * 4, row(y), width * 4);
  HFONT fonts[4] = {};  // by style bits
  HFONT narrowItalic = CaptionFont(g.cellHeight, g.cellWidth * 4 / 5, true, false);
  for (int s = 0; s < 4; ++s) fonts[s] = CaptionFont(g.cellHeight, g.cellWidth, s & CCLib::kCc608Italics, s & CCLib::kCc608Underline);
  HGDIOBJ oldFont = SelectObject(dc, fonts[0]);
  auto cellBox = [&](int x, int top, const wchar_t* text, COLORREF fgc, COLORREF bgc, bool opaque, HFONT font) {
    SelectObject(dc, font);
    SetTextColor(dc, fgc);
    SetBkColor(dc, bgc);
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    RECT r{x, top, x + g.cellWidth, top + g.cellHeight};
    ExtTextOutW(dc, x, top, (opaque ? ETO_OPAQUE : 0) | ETO_CLIPPED, &r, text, 1, nullptr);
  };
  // A semi-transparent background lets half of the picture through.
  auto blendCell = [&](int x, int top, COLORREF bgc) {
    GdiFlush();
    const uint8_t colour[3] = {GetBValue(bgc), GetGValue(bgc), GetRValue(bgc)};
    for (int y = std::max(0, top); y < std::min(height, top + g.cellHeight); ++y)
      for (int px = std::max(0, x); px < std::min(width, x + g.cellWidth); ++px) {
        uint8_t* p = static_cast<uint8_t*>(bits) + (static_cast<size_t>(y) * width + px) * 4;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] + colour[k] + 1) / 2);
      }
  };
  const CCLib::CC608Memory& shown = screen.memory[CCLib::CC608Screen::kDisplayed];
  for (int r = 0; r < CCLib::kCc608ScreenRows; ++r) {
    if (!screen.RowShown(r)) continue;
    uint16_t ch[CCLib::kCc608ScreenColumns];
    uint8_t fg[CCLib::kCc608ScreenColumns], st[CCLib::kCc608ScreenColumns], bg[CCLib::kCc608ScreenColumns], op[CCLib::kCc608ScreenColumns];
    std::memcpy(ch, shown.ch[r], sizeof(ch));
    std::memcpy(fg, shown.fg[r], sizeof(fg));
    std::memcpy(st, shown.style[r], sizeof(st));
    std::memcpy(bg, shown.bg[r], sizeof(bg));
    std::memcpy(op, shown.opacity[r], sizeof(op));
    int first = -1, last = -1;
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
      if (ch[c] && ch[c] != L' ') {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    // 608 text is padded by one space at each end.
    auto pad = [&](int at, int from) {
      if (at < 0 || at >= CCLib::kCc608ScreenColumns || ch[at]) return;
      ch[at] = L' ';
      fg[at] = fg[from];
      st[at] = st[from];
      bg[at] = bg[from];
      op[at] = op[from];
    };
    pad(first - 1, first);
    pad(last + 1, last);
    const int top = g.top + r * g.cellHeight;
    int x = g.left;
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c, x += g.cellWidth) {
      // Blank cells beyond the padding (a row deleted to its end) are not drawn.
      if (!ch[c] || c < first - 1 || c > last + 1) continue;
      const COLORREF fgc = Rgb(fg[c], RGB(255, 255, 255)), bgc = Rgb(bg[c], RGB(0, 0, 0));
      const bool semi = op[c] == CCLib::kCc608SemiTransparent;
      if (semi) blendCell(x, top, bgc);
      const bool opaque = op[c] != CCLib::kCc608Transparent && !semi;
      uint8_t style = st[c] & 3;
      if (ch[c] == L' ' && (style & CCLib::kCc608Underline)) {
        const bool edge = c == 0 || c == CCLib::kCc608ScreenColumns - 1 || !ch[c - 1] || !ch[c + 1] || st[c - 1] != st[c] ||
                          st[c + 1] != st[c];
        if (edge) style &= ~CCLib::kCc608Underline;
      }
      const wchar_t text[2] = {static_cast<wchar_t>(ch[c]), 0};
      if (style & CCLib::kCc608Italics) {
        cellBox(x, top, L" ", fgc, bgc, opaque, fonts[0]);
        cellBox(x, top, text, fgc, bgc, false, narrowItalic);
        if (style & CCLib::kCc608Underline) cellBox(x, top, L" ", fgc, bgc, false, fonts[CCLib::kCc608Underline]);
      } else {
        cellBox(x, top, text, fgc, bgc, opaque, fonts[style]);
      }
      if ((c == 0 || c == CCLib::kCc608ScreenColumns - 1) && ch[c] != L' ' && semi)
        blendCell(c == 0 ? x - g.cellWidth : x + g.cellWidth, top, bgc);
      else if ((c == 0 || c == CCLib::kCc608ScreenColumns - 1) && ch[c] != L' ' && opaque)
        cellBox(c == 0 ? x - g.cellWidth : x + g.cellWidth, top, L" ", fgc, bgc, true,
                fonts[style & CCLib::kCc608Underline]);
    }
  }
  GdiFlush();
  for (int32_t y = 0; y < height; ++y) std::memcpy(row(y), static_cast<uint8_t*>(bits) + y * width * 4, width * 4);
  SelectObject(dc, oldFont);
  for (HFONT f : fonts) DeleteObject(f);
  DeleteObject(narrowItalic);
  SelectObject(dc, oldBitmap);
  DeleteObject(section);
  DeleteDC(dc);
  return S_OK;
}
