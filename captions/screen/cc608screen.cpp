#include "captions/screen/cc608screen.h"

#include <algorithm>
#include <cstring>

#include "captions/tables/cc608tables.h"

namespace CCLib {

namespace {

constexpr uint32_t kScreenTextChannelFirst = 4;
constexpr uint32_t kScreenChannelLimit = 9;
constexpr uint8_t kScreenDataChannel2Bit = 0x08;
constexpr int kScreenPopOnRows = kCc608ScreenRows;
constexpr int kScreenPaintOnAfterRollUpRows = 4;
constexpr int kScreenIndentColumns = 4;

// Rows (0-based) of the preamble address codes by the first byte's low three
// bits and the second byte's 0x20 bit; first byte 0x10 has row 11 only.
constexpr int8_t kScreenPacRows[8][2] = {{10, -1}, {0, 1}, {2, 3}, {11, 12}, {13, 14}, {4, 5}, {6, 7}, {8, 9}};
constexpr uint8_t kScreenColours[7] = {kCc608White, kCc608Green, kCc608Blue,    kCc608Cyan,
                                 kCc608Red,   kCc608Yellow, kCc608Magenta};

// Control codes by their second byte (first byte 0x14, 0x15, 0x1C or 0x1D).
constexpr uint8_t kScreenResumeCaptionLoading = 0x20, kScreenBackspace = 0x21, kScreenDeleteToEndOfRow = 0x24,
                  kScreenRollUpTwoRows = 0x25, kScreenRollUpFourRows = 0x27, kScreenResumeDirectCaptioning = 0x29,
                  kScreenEraseDisplayedMemory = 0x2C, kScreenCarriageReturn = 0x2D, kScreenEraseNonDisplayedMemory = 0x2E,
                  kScreenEndOfCaption = 0x2F;
// Second bytes of first byte 0x17 / 0x1F.
constexpr uint8_t kScreenTabOffset1 = 0x21, kScreenTabOffset3 = 0x23, kScreenBackgroundTransparent = 0x2D, kScreenBlackText = 0x2E,
                  kScreenBlackTextUnderline = 0x2F;

bool ScreenEmpty(uint16_t c) { return c == 0 || c == L' '; }

void ScreenCopyRow(CC608Memory* to, int toRow, const CC608Memory& from, int fromRow) {
  std::memcpy(to->ch[toRow], from.ch[fromRow], sizeof(to->ch[toRow]));
  std::memcpy(to->fg[toRow], from.fg[fromRow], sizeof(to->fg[toRow]));
  std::memcpy(to->style[toRow], from.style[fromRow], sizeof(to->style[toRow]));
  std::memcpy(to->bg[toRow], from.bg[fromRow], sizeof(to->bg[toRow]));
  std::memcpy(to->opacity[toRow], from.opacity[fromRow], sizeof(to->opacity[toRow]));
}

void ScreenClearRow(CC608Memory* m, int row) {
  std::memset(m->ch[row], 0, sizeof(m->ch[row]));
  std::memset(m->fg[row], 0, sizeof(m->fg[row]));
  std::memset(m->style[row], 0, sizeof(m->style[row]));
  std::memset(m->bg[row], 0, sizeof(m->bg[row]));
  std::memset(m->opacity[row], 0, sizeof(m->opacity[row]));
}

bool ScreenRowEmpty(const CC608Memory& m, int row) {
  for (int c = 0; c < kCc608ScreenColumns; ++c)
    if (!ScreenEmpty(m.ch[row][c])) return false;
  return true;
}

}  // namespace

void CC608_ClearMemory(CC608Memory* memory) { std::memset(memory, 0, sizeof(*memory)); }

void CC608Screen::ClearScreen() {
  CC608_ClearMemory(&memory[kDisplayed]);
  CC608_ClearMemory(&memory[kNonDisplayed]);
  writing = kNonDisplayed;
  time = 0;
  mode = kPopOn;
  rollRows = kScreenPopOnRows;
  baseRow = kCc608BottomRow;
  std::fill(std::begin(rowEmpty), std::end(rowEmpty), uint8_t{1});
  row = kCc608BottomRow;
  column = 0;
  fg = kCc608White;
  style = 0;
  bg = kCc608Black;
  opacity = kCc608Opaque;
  lastPair = 0;
}

void CC608Screen::Init(uint32_t selected) {
  field2 = secondChannel = textMode = xds = 0;
  channel = kCc608ChannelCC1;
  ClearScreen();
  SetChannel(selected < kScreenChannelLimit ? selected : kCc608ChannelCC1);
}

HRESULT CC608Screen::SetChannel(uint32_t selected) {
  if (selected >= kScreenChannelLimit) return (textMode || xds) ? E_NOTIMPL : E_INVALIDARG;
  if (selected != channel) ClearScreen();
  channel = selected;
  textMode = selected >= kScreenTextChannelFirst && selected < kCc608ChannelXds;
  xds = selected == kCc608ChannelXds;
  // CC3, CC4 and T3, T4 are carried by field 2; CC2, CC4, T2, T4 by the second data channel.
  field2 = (selected & 2) != 0 && selected < kCc608ChannelXds;
  secondChannel = (selected & 1) != 0 && selected < kCc608ChannelXds;
  return (textMode || xds) ? E_NOTIMPL : S_OK;
}

bool CC608Screen::RowShown(int r) const {
  if (r < 0 || r >= kCc608ScreenRows || rowEmpty[r]) return false;
  if (!RollingUp()) return true;
  return r <= baseRow && r > baseRow - rollRows;
}

bool CC608Screen::AcceptsCode(uint8_t a) const { return ((a & kScreenDataChannel2Bit) != 0) == (secondChannel != 0); }

void CC608Screen::Write(uint16_t c, bool extended) {
  CC608Memory& m = memory[writing];
  if (extended) {
    const wchar_t base = CC608_ExtendedCharacterBase(static_cast<wchar_t>(c));
    if (base && m.lastChar == static_cast<uint16_t>(base) && m.ch[m.lastRow][m.lastColumn] == m.lastChar) {
      m.ch[m.lastRow][m.lastColumn] = c;
      m.lastChar = c;
      return;
    }
  }
  row = std::clamp(row, 0, kCc608BottomRow);
  column = std::clamp(column, 0, kCc608LastColumn);
  m.ch[row][column] = c;
  // Text in its background's colour would not be seen: white on black instead.
  const bool unseen = fg == bg;
  m.fg[row][column] = unseen ? uint8_t{kCc608White} : fg;
  m.style[row][column] = style;
  m.bg[row][column] = unseen ? uint8_t{kCc608Black} : bg;
  m.opacity[row][column] = opacity;
  m.lastRow = row;
  m.lastColumn = column;
  m.lastChar = c;
  if (column < kCc608LastColumn) ++column;
}

void CC608Screen::PreambleAddress(uint8_t a, uint8_t b) {
  const int to = kScreenPacRows[a & 7][(b & 0x20) ? 1 : 0];
  if (to < 0) return;  // first byte 0x10 takes second bytes 0x40 to 0x5F only
  if (RollingUp() && to != baseRow) {
    // The window moves with its base row, its rows with it; the rows it leaves keep theirs.
    const CC608Memory before = memory[kDisplayed];
    for (int k = 0; k < rollRows && to - k >= 0 && baseRow - k >= 0; ++k)
      ScreenCopyRow(&memory[kDisplayed], to - k, before, baseRow - k);
    baseRow = to;
  }
  row = to;
  const uint8_t attr = b & 0x1F;
  style = (attr & 1) ? kCc608Underline : 0;
  fg = kCc608White;
  if (attr & 0x10) {
    column = std::min(kCc608LastColumn, ((attr - 0x10) >> 1) * kScreenIndentColumns);
  } else {
    const int code = attr >> 1;
    if (code < 7) fg = kScreenColours[code];
    else style |= kCc608Italics;
    column = 0;
  }
}

void CC608Screen::MidRow(uint8_t b) {
  // The code takes a cell: a space, unless the text before it ends in one.
  if (column > 0 && !ScreenEmpty(memory[writing].ch[std::clamp(row, 0, kCc608BottomRow)][column - 1])) Write(L' ', false);
  const int code = (b - 0x20) >> 1;
  if (code < 7) {
    fg = kScreenColours[code];
    style = (b & 1) ? kCc608Underline : 0;
  } else {
    style = (b & 1) ? kCc608Italics | kCc608Underline : kCc608Italics;
  }
}

// The background of one caption does not go on into the next: a caption that
// shows or an erased screen starts the text after it on opaque black, as
// ffmpeg's decoder shows it (within a caption it holds across rows).
void CC608Screen::ResetBackground() {
  bg = kCc608Black;
  opacity = kCc608Opaque;
}

void CC608Screen::Control(uint8_t b) {
  CC608Memory& shown = memory[kDisplayed];
  switch (b) {
    case kScreenResumeCaptionLoading:
      mode = kPopOn;
      rollRows = kScreenPopOnRows;
      writing = kNonDisplayed;
      break;
    case kScreenBackspace:
      if (column > 0) memory[writing].ch[row][--column] = L' ';
      break;
    case kScreenDeleteToEndOfRow:
      for (int c = column; c < kCc608ScreenColumns; ++c) memory[writing].ch[row][c] = L' ';
      break;
    case kScreenRollUpTwoRows: case kScreenRollUpTwoRows + 1: case kScreenRollUpFourRows:
      // Roll-up writes the displayed memory from the bottom row on; what
      // pop-on was loading or paint-on painted goes.
      if (mode == kPopOn) {
        CC608_ClearMemory(&memory[kNonDisplayed]);
        baseRow = kCc608BottomRow;
      } else if (mode == kPaintOn) {
        CC608_ClearMemory(&shown);
        baseRow = kCc608BottomRow;
      }
      writing = kDisplayed;
      rollRows = b - kScreenRollUpTwoRows + 2;
      mode = kRollUp2 + (b - kScreenRollUpTwoRows);
      row = baseRow;
      column = 0;
      break;
    case kScreenResumeDirectCaptioning:
      rollRows = RollingUp() ? kScreenPaintOnAfterRollUpRows : kScreenPopOnRows;
      writing = kDisplayed;
      mode = kPaintOn;
      break;
    case kScreenCarriageReturn:
      if (!RollingUp()) break;
      if (!ScreenRowEmpty(shown, baseRow)) {
        for (int r = 1; r <= baseRow; ++r) ScreenCopyRow(&shown, r - 1, shown, r);
        ScreenClearRow(&shown, baseRow);
      }
      column = 0;
      break;
    case kScreenEraseDisplayedMemory:
      CC608_ClearMemory(&shown);
      ResetBackground();
      break;
    case kScreenEraseNonDisplayedMemory: CC608_ClearMemory(&memory[kNonDisplayed]); break;
    case kScreenEndOfCaption:
      shown = memory[kNonDisplayed];
      CC608_ClearMemory(&memory[kNonDisplayed]);
      ResetBackground();
      break;
    default: break;  // alarm codes, flash on, text restart and resume text display
  }
}

void CC608Screen::HandlePair(uint8_t a, uint8_t b) {
  if (a <= 0x0F) return;
  if (a >= 0x20) {
    Write(CC608_CharToUnicode(a), false);
    if (b) Write(CC608_CharToUnicode(b), false);
    return;
  }
  if (!AcceptsCode(a)) return;
  // A pair of codes is sent twice: its copy right after it does nothing
  // (special and extended characters are such pairs too).
  if (static_cast<uint16_t>(a << 8 | b) == lastPair) return;
  const uint8_t base = a & static_cast<uint8_t>(~kScreenDataChannel2Bit);  // data channel 1 form
  if (base == 0x11 && b >= 0x30 && b <= 0x3F) {
    Write(CC608_CharToUnicode(static_cast<uint16_t>(base << 8 | b)), false);
  } else if ((base == 0x12 || base == 0x13) && b >= 0x20 && b <= 0x3F) {
    Write(CC608_CharToUnicode(static_cast<uint16_t>(base << 8 | b)), true);
  } else if (b >= 0x40 && b <= 0x7F) {
    PreambleAddress(base, b);
  } else if (base == 0x11 && b >= 0x20 && b <= 0x2F) {
    MidRow(b);
  } else if ((base == 0x14 || base == 0x15) && b >= 0x20 && b <= 0x2F) {
    Control(b);
  } else if (base == 0x17 && b >= kScreenTabOffset1 && b <= kScreenTabOffset3) {
    column = std::min(kCc608LastColumn, column + (b - 0x20));
  } else if (base == 0x10 && b >= 0x20 && b <= 0x2F) {
    bg = static_cast<uint8_t>((b - 0x20) / 2 + kCc608White);
    opacity = (b & 1) ? kCc608SemiTransparent : kCc608Opaque;
  } else if (base == 0x17 && b == kScreenBackgroundTransparent) {
    opacity = kCc608Transparent;
  } else if (base == 0x17 && (b == kScreenBlackText || b == kScreenBlackTextUnderline)) {
    fg = kCc608Black;
    style = b == kScreenBlackTextUnderline ? kCc608Underline : 0;
  }
}

HRESULT CC608Screen::FeedRecord(const CaptionData* record, CC608Screen* copy) {
  if (!record || record->kind != kCaptionDataKind || record->standard != kCaptionStandard608 ||
      (record->channel & 0xFF) != channel || record->size <= kCaptionDataHeaderSize || (record->size & 1) != 0 ||
      channel > kCc608ChannelCC4) {
    return E_INVALIDARG;
  }
  time = record->display;
  const size_t bytes = record->size - kCaptionDataHeaderSize;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint8_t a = record->data[i] & 0x7F, b = record->data[i + 1] & 0x7F;
    if (a == 0 && b == 0) continue;
    HandlePair(a, b);
    lastPair = static_cast<uint16_t>(a << 8 | b);
  }
  for (int r = 0; r < kCc608ScreenRows; ++r) rowEmpty[r] = ScreenRowEmpty(memory[kDisplayed], r) ? 1 : 0;
  if (copy && copy != this) *copy = *this;
  return S_OK;
}

}  // namespace CCLib
