#include "preview/previewobject/previewcaptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "captions/cc608/cc608codec.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/texthelpers.h"

namespace {

// Rows (0-based) of the preamble address codes by the first byte's low three bits and the second byte's 0x20 bit.
constexpr int8_t kPacRows[8][2] = {{10, 10}, {0, 1}, {2, 3}, {11, 12}, {13, 14}, {4, 5}, {6, 7}, {8, 9}};
constexpr uint8_t kMidRowColours[7] = {kCaptionWhite, kCaptionGreen, kCaptionBlue, kCaptionCyan,
                                       kCaptionRed,   kCaptionYellow, kCaptionMagenta};

constexpr uint8_t kSpecialCharacterBase = 0x11;

// The character of a parity-stripped code (one byte, or the data channel 1
// form of a special or extended pair) by the 608 character table.
wchar_t CaptionCharacter(uint16_t code) { return static_cast<wchar_t>(CC608_CharToUnicode(code)); }

COLORREF Rgb(uint8_t code, COLORREF fallback) {
  switch (code) {
    case kCaptionWhite: return RGB(255, 255, 255);
    case kCaptionGreen: return RGB(0, 255, 0);
    case kCaptionBlue: return RGB(0, 0, 255);
    case kCaptionCyan: return RGB(0, 255, 255);
    case kCaptionRed: return RGB(255, 0, 0);
    case kCaptionYellow: return RGB(255, 255, 0);
    case kCaptionMagenta: return RGB(255, 0, 255);
    case kCaptionBlack: return RGB(0, 0, 0);
    default: return fallback;
  }
}

HFONT CaptionFont(int height, int width, bool italic, bool underline) {
  return CreateFontW(height, width, 0, 0, FW_NORMAL, italic, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, L"Lucida Console");
}

}  // namespace

void Cc608Decoder::CopyRow(CaptionScreen* to, int toRow, const CaptionScreen& from, int fromRow) {
  std::memcpy(to->ch[toRow], from.ch[fromRow], sizeof(to->ch[toRow]));
  std::memcpy(to->fg[toRow], from.fg[fromRow], sizeof(to->fg[toRow]));
  std::memcpy(to->style[toRow], from.style[fromRow], sizeof(to->style[toRow]));
  std::memcpy(to->bg[toRow], from.bg[fromRow], sizeof(to->bg[toRow]));
  std::memcpy(to->opacity[toRow], from.opacity[fromRow], sizeof(to->opacity[toRow]));
}

void Cc608Decoder::ClearRow(CaptionScreen* s, int row) {
  std::memset(s->ch[row], 0, sizeof(s->ch[row]));
  std::memset(s->fg[row], 0, sizeof(s->fg[row]));
  std::memset(s->style[row], 0, sizeof(s->style[row]));
  std::memset(s->bg[row], 0, sizeof(s->bg[row]));
  std::memset(s->opacity[row], 0, sizeof(s->opacity[row]));
}

bool Cc608Decoder::RowEmpty(const CaptionScreen& s, int row) {
  for (int c = 0; c < kCaptionColumns; ++c)
    if (s.ch[row][c] && s.ch[row][c] != L' ') return false;
  return true;
}

void Cc608Decoder::Clear(CaptionScreen* s) {
  std::memset(s, 0, sizeof(*s));
}

void Cc608Decoder::SetChannel(int32_t channel) { channel_ = channel & 0xFF; }

void Cc608Decoder::Reset() {
  Clear(&shown_);
  Clear(&hidden_);
  mode_ = kPopOn;
  row_ = kCaptionRows - 1;
  column_ = 0;
  fg_ = kCaptionWhite;
  style_ = 0;
  lastControl_ = 0;
  lastMemory_ = nullptr;
  bg_ = kCaptionBlack;
  opacity_ = kCaptionOpaque;
  listening_ = true;
}

void Cc608Decoder::Put(uint16_t c) {
  CaptionScreen& s = Target();
  if (column_ >= kCaptionColumns) column_ = kCaptionColumns - 1;
  s.ch[row_][column_] = c;
  // Text in its background's colour would not be seen: white on black instead.
  const bool unseen = fg_ == bg_;
  s.fg[row_][column_] = unseen ? kCaptionWhite : fg_;
  s.style[row_][column_] = style_;
  s.bg[row_][column_] = unseen ? kCaptionBlack : bg_;
  s.opacity[row_][column_] = opacity_;
  lastMemory_ = &s;
  lastRow_ = row_;
  lastColumn_ = column_;
  lastChar_ = c;
  if (column_ < kCaptionColumns - 1) ++column_;
}

void Cc608Decoder::PutExtended(uint16_t c) {
  CaptionScreen& s = Target();
  const wchar_t base = CC608_ExtendedCharacterBase(static_cast<wchar_t>(c));
  if (base && lastMemory_ == &s && lastChar_ == base && s.ch[lastRow_][lastColumn_] == base) {
    s.ch[lastRow_][lastColumn_] = c;
    lastChar_ = c;
    return;
  }
  Put(c);
}

void Cc608Decoder::Control(uint8_t a, uint8_t b) {
  const uint8_t base = a & 0x77;  // data channel bit (0x08) cleared
  if ((base == 0x14 || base == 0x15) && b >= 0x20 && b <= 0x2F) {
    CaptionScreen& s = Target();
    switch (b) {
      case 0x20: mode_ = kPopOn; break;
      case 0x21:
        if (column_ > 0) {
          --column_;
          s.ch[row_][column_] = 0;
        }
        break;
      case 0x24:
        for (int c = column_; c < kCaptionColumns; ++c) s.ch[row_][c] = 0;
        break;
      case 0x25: case 0x26: case 0x27:
        // Roll-up writes the displayed memory from the bottom row on; what
        // pop-on was loading or paint-on painted goes.
        if (mode_ != kRollUp) {
          Clear(mode_ == kPopOn ? &hidden_ : &shown_);
          row_ = kCaptionRows - 1;
        }
        mode_ = kRollUp;
        rollRows_ = b - 0x23;
        column_ = 0;
        break;
      case 0x29:
        mode_ = kPaintOn;
        break;
      case 0x2C: Clear(&shown_); break;
      case 0x2D:
        if (mode_ == kRollUp && !RowEmpty(shown_, row_)) {
          for (int r = 0; r < row_; ++r) CopyRow(&shown_, r, shown_, r + 1);
          ClearRow(&shown_, row_);
        }
        column_ = 0;
        break;
      case 0x2E: Clear(&hidden_); break;
      case 0x2F:
        // The loaded caption shows; the memory it was loaded in starts empty.
        shown_ = hidden_;
        Clear(&hidden_);
        lastMemory_ = nullptr;
        break;
      default: break;
    }
    return;
  }
  if (base == 0x10 && b >= 0x20 && b <= 0x2F) {
    bg_ = static_cast<uint8_t>((b - 0x20) / 2 + kCaptionWhite);
    opacity_ = (b & 1) ? kCaptionSemiTransparent : kCaptionOpaque;
    return;
  }
  if (base == 0x17 && b == 0x2D) {
    opacity_ = kCaptionTransparent;
    return;
  }
  if (base == 0x17 && (b == 0x2E || b == 0x2F)) {
    fg_ = kCaptionBlack;
    style_ = b == 0x2F ? kCaptionUnderline : 0;
    return;
  }
  if (base == 0x17 && b >= 0x21 && b <= 0x23) {
    column_ = std::min(kCaptionColumns - 1, column_ + (b - 0x20));
    return;
  }
  if (base == 0x11 && b >= 0x20 && b <= 0x2F) {
    const int code = (b - 0x20) >> 1;
    if (code < 7) {
      fg_ = kMidRowColours[code];
      style_ = 0;
    } else {
      style_ = kCaptionItalic;
    }
    if (b & 1) style_ |= kCaptionUnderline;
    Put(L' ');
    return;
  }
  if (base == 0x11 && b >= 0x30 && b <= 0x3F) {
    Put(CaptionCharacter(static_cast<uint16_t>(kSpecialCharacterBase << 8 | b)));
    return;
  }
  if ((base == 0x12 || base == 0x13) && b >= 0x20 && b <= 0x3F) {
    PutExtended(CaptionCharacter(static_cast<uint16_t>(base << 8 | b)));
    return;
  }
  if (base >= 0x10 && base <= 0x17 && b >= 0x40 && b <= 0x7F) {
    const int row = kPacRows[base & 7][(b & 0x20) ? 1 : 0];
    if (mode_ == kRollUp && row != row_) {
      // The roll-up window moves with its base row, its rows with it.
      const CaptionScreen before = shown_;
      for (int k = 0; k < rollRows_ && row - k >= 0 && row_ - k >= 0; ++k) CopyRow(&shown_, row - k, before, row_ - k);
    }
    row_ = row;
    const uint8_t attr = b & 0x1F;
    style_ = (attr & 1) ? kCaptionUnderline : 0;
    if (attr & 0x10) {
      fg_ = kCaptionWhite;
      column_ = ((attr >> 1) & 7) * 4;
    } else {
      const int code = (attr >> 1) & 7;
      fg_ = code < 7 ? kMidRowColours[code] : kCaptionWhite;
      if (code == 7) style_ |= kCaptionItalic;
      column_ = 0;
    }
    if (mode_ == kRollUp) {
      shown_.rollUp = 1;
    }
  }
}

void Cc608Decoder::Decode(const uint8_t* bytes, size_t count, CaptionScreen* screen) {
  const int wantSecond = channel_ & 1;
  for (size_t i = 0; i + 1 < count; i += 2) {
    const uint8_t a = bytes[i] & 0x7F, b = bytes[i + 1] & 0x7F;
    if (a == 0 && b == 0) continue;
    if (a >= 0x10 && a <= 0x1F) {
      const uint16_t pair = static_cast<uint16_t>((a << 8) | b);
      if (pair == lastControl_) {
        lastControl_ = 0;  // the doubled copy
        continue;
      }
      lastControl_ = pair;
      listening_ = ((a & 0x08) != 0) == (wantSecond != 0);
      if (listening_) Control(a, b);
      continue;
    }
    lastControl_ = 0;
    if (!listening_) continue;
    if (a >= 0x20) Put(CaptionCharacter(a));
    if (b >= 0x20) Put(CaptionCharacter(b));
  }
  if (screen) {
    *screen = shown_;
    screen->rollUp = mode_ == kRollUp ? 1 : 0;
    screen->rollRows = rollRows_;
    screen->rollTop = std::max(0, row_ - rollRows_ + 1);
  }
}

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

bool Caption_DecodeText(Cc608Decoder* decoder, const wchar_t* markup, int32_t channel, double frameRate,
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
  const size_t bytes = data->size > CCLib::kCaptionDataHeaderSize ? data->size - CCLib::kCaptionDataHeaderSize : 0;
  const bool any = bytes > 0;
  if (any) {
    decoder->SetChannel(channel);
    decoder->Decode(data->data, bytes, screen);
  }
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
  for (int s = 0; s < 4; ++s) fonts[s] = CaptionFont(g.cellHeight, g.cellWidth, s & kCaptionItalic, s & kCaptionUnderline);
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
  for (int r = 0; r < kCaptionRows; ++r) {
    if (screen.rowHidden[r]) continue;
    if (screen.rollUp && (r < screen.rollTop || r >= screen.rollTop + screen.rollRows)) continue;
    uint16_t ch[kCaptionColumns];
    uint8_t fg[kCaptionColumns], st[kCaptionColumns], bg[kCaptionColumns], op[kCaptionColumns];
    std::memcpy(ch, screen.ch[r], sizeof(ch));
    std::memcpy(fg, screen.fg[r], sizeof(fg));
    std::memcpy(st, screen.style[r], sizeof(st));
    std::memcpy(bg, screen.bg[r], sizeof(bg));
    std::memcpy(op, screen.opacity[r], sizeof(op));
    int first = -1, last = -1;
    for (int c = 0; c < kCaptionColumns; ++c)
      if (ch[c] && ch[c] != L' ') {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    // 608 text is padded by one space at each end.
    auto pad = [&](int at, int from) {
      if (at < 0 || at >= kCaptionColumns || ch[at]) return;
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
    for (int c = 0; c < kCaptionColumns; ++c, x += g.cellWidth) {
      if (!ch[c]) continue;
      const COLORREF fgc = Rgb(fg[c], RGB(255, 255, 255)), bgc = Rgb(bg[c], RGB(0, 0, 0));
      const bool semi = op[c] == kCaptionSemiTransparent;
      if (semi) blendCell(x, top, bgc);
      const bool opaque = op[c] != kCaptionTransparent && !semi;
      uint8_t style = st[c] & 3;
      if (ch[c] == L' ' && (style & kCaptionUnderline)) {
        const bool edge = c == 0 || c == kCaptionColumns - 1 || !ch[c - 1] || !ch[c + 1] || st[c - 1] != st[c] ||
                          st[c + 1] != st[c];
        if (edge) style &= ~kCaptionUnderline;
      }
      const wchar_t text[2] = {static_cast<wchar_t>(ch[c]), 0};
      if (style & kCaptionItalic) {
        cellBox(x, top, L" ", fgc, bgc, opaque, fonts[0]);
        cellBox(x, top, text, fgc, bgc, false, narrowItalic);
        if (style & kCaptionUnderline) cellBox(x, top, L" ", fgc, bgc, false, fonts[kCaptionUnderline]);
      } else {
        cellBox(x, top, text, fgc, bgc, opaque, fonts[style]);
      }
      if ((c == 0 || c == kCaptionColumns - 1) && ch[c] != L' ' && semi)
        blendCell(c == 0 ? x - g.cellWidth : x + g.cellWidth, top, bgc);
      else if ((c == 0 || c == kCaptionColumns - 1) && ch[c] != L' ' && opaque)
        cellBox(c == 0 ? x - g.cellWidth : x + g.cellWidth, top, L" ", fgc, bgc, true,
                fonts[style & kCaptionUnderline]);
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
