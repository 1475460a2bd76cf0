/*
 * Runs the codes in the caption records of one selected service and keeps the windows of character
 * cells they produce. RunRecord walks a record's bytes and RunCode carries out one code at a time,
 * answering how many bytes it took. Text goes to the current window at its cursor, so a window has
 * to be defined before characters can land in it. The windows, cursors and pens live in state_ and
 * carry over from record to record until a reset or a change of service clears them.
 */
#include "captions/screen/cc708screen.h"

#include <algorithm>
#include <cstring>

#include "captions/cc708/cc708codec.h"
#include "captions/screen/cc708codes.h"

namespace CCLib {

namespace {

using namespace cc708codes;

constexpr uint8_t kSolid = 0, kTransparent = 3;
constexpr uint8_t kJustifyLeft = 0, kJustifyCentre = 2;
constexpr uint8_t kPenStandard = 1, kOffsetNormal = 1, kEdgeNone = 0, kEdgeUniform = 3;
constexpr uint8_t kWhite = 0x2A;  // red, green and blue 2
// The bit fields of the pen and window commands can hold more values than are accepted; RunCode
// replaces the excess ones by a default.
constexpr uint8_t kBadPenSize = 3, kLastEdgeType = 5, kSnapOnlyEffect = 3, kLastBorderType = 5;
constexpr uint16_t kSpace = 0x20;

// The predefined window styles 1-7: justify, print, scroll, word wrap, fill opacity.
struct WindowStyle {
  uint8_t justify, print, scroll, wrap, fillOpacity;
};
constexpr WindowStyle kWindowStyles[] = {
    {kJustifyLeft, kCc708LeftToRight, kCc708BottomToTop, 0, kSolid},         // 1 pop-up
    {kJustifyLeft, kCc708LeftToRight, kCc708BottomToTop, 0, kTransparent},   // 2 pop-up, no fill
    {kJustifyCentre, kCc708LeftToRight, kCc708BottomToTop, 0, kSolid},       // 3 centred pop-up
    {kJustifyLeft, kCc708LeftToRight, kCc708BottomToTop, 1, kSolid},         // 4 roll-up
    {kJustifyLeft, kCc708LeftToRight, kCc708BottomToTop, 1, kTransparent},   // 5 roll-up, no fill
    {kJustifyCentre, kCc708LeftToRight, kCc708BottomToTop, 1, kSolid},       // 6 centred roll-up
    {kJustifyLeft, kCc708TopToBottom, kCc708RightToLeft, 0, kSolid},         // 7 ticker
};
// The predefined pen styles 1-7: font, edge type, background opacity.
struct PenStyle {
  uint8_t font, edge, backgroundOpacity;
};
constexpr PenStyle kPenStyles[] = {
    {0, kEdgeNone, kSolid},       {1, kEdgeNone, kSolid},    {2, kEdgeNone, kSolid},
    {3, kEdgeNone, kSolid},       {4, kEdgeNone, kSolid},    {3, kEdgeUniform, kTransparent},
    {4, kEdgeUniform, kTransparent},
};
constexpr int kLastStyle = 7;

// Style 0 on a window already defined keeps its attributes apart from the display effect and the
// border; on a new window it means style 1. The caller must therefore set `defined` after this
// call, not before.
void ApplyWindowStyle(CC708Window* window, int style) {
  if (style == 0 && window->defined) {
    window->attributes.displayEffect = 0;
    window->attributes.borderType = 0;
    return;
  }
  const WindowStyle& s = kWindowStyles[(style == 0 ? 1 : style) - 1];
  CC708WindowAttributes& a = window->attributes;
  // Fields the table does not hold, such as the colours, go back to their defaults instead of
  // surviving from an earlier definition.
  a = CC708WindowAttributes{};
  a.justify = s.justify, a.printDirection = s.print, a.scrollDirection = s.scroll, a.wordWrap = s.wrap;
  a.fillOpacity = s.fillOpacity;
}

// Style 0 keeps a pen that is already defined, which includes one set by SPA or SPC alone;
// otherwise it means style 1.
void ApplyPenStyle(CC708Pen* pen, int style) {
  if (style == 0 && pen->defined) return;
  const PenStyle& s = kPenStyles[(style == 0 ? 1 : style) - 1];
  *pen = CC708Pen{};
  // Has to follow the reset above, which wipes the flag.
  pen->defined = 1;
  pen->size = kPenStandard, pen->offset = kOffsetNormal, pen->font = s.font, pen->edgeType = s.edge;
  pen->foreground = kWhite, pen->foregroundOpacity = kSolid, pen->backgroundOpacity = s.backgroundOpacity;
}

// A count of 0, as in an undefined window, gives 0: the inner max keeps the upper bound from
// falling below the lower one, which std::clamp does not allow.
int Clamp(int value, int count) { return std::clamp(value, 0, std::max(count - 1, 0)); }

bool Vertical(uint8_t direction) { return direction == kCc708TopToBottom || direction == kCc708BottomToTop; }

}  // namespace

// Leaves all windows undefined and window 0 current; service_ lies outside state_ and survives.
void CC708Screen::Clear() { std::memset(&state_, 0, sizeof state_); }

void CC708Screen::Init(uint32_t service) {
  Clear();
  service_ = service > kCaption708MaxService ? 0 : service;
}

// Selecting the service already selected keeps its windows; another one starts from an empty
// screen.
HRESULT CC708Screen::SetService(uint32_t service) {
  if (service > kCaption708MaxService) return E_INVALIDARG;
  if (service != service_) Clear();
  service_ = service;
  return S_OK;
}

// The next cell in the print direction; at the window's edge the line moves
// on as the scroll direction says, never leaving the window.
void CC708Screen::Advance(CC708Window* w) {
  const CC708WindowAttributes& a = w->attributes;
  const int rows = w->rows, columns = w->columns;
  // Lines advance towards the side new text scrolls in from: scrolling bottom to top, the next
  // line is the one below.
  const int lineStep = a.scrollDirection == kCc708TopToBottom ? -1 : 1;
  const int columnStep = a.scrollDirection == kCc708LeftToRight ? -1 : 1;
  switch (a.printDirection) {
    case kCc708LeftToRight:
      // No cells scroll here. In a window of 2 rows and 32 columns, the cursor at row 1, column 31
      // goes to row 1, column 0.
      if (w->cursorColumn + 1 < columns) ++w->cursorColumn;
      else w->cursorColumn = 0, w->cursorRow = Clamp(w->cursorRow + lineStep, rows);
      break;
    case kCc708RightToLeft:
      if (w->cursorColumn > 0) --w->cursorColumn;
      else w->cursorColumn = columns - 1, w->cursorRow = Clamp(w->cursorRow + lineStep, rows);
      break;
    case kCc708TopToBottom:
      if (w->cursorRow + 1 < rows) ++w->cursorRow;
      else w->cursorRow = 0, w->cursorColumn = Clamp(w->cursorColumn + columnStep, columns);
      break;
    default:
      if (w->cursorRow > 0) --w->cursorRow;
      else w->cursorRow = rows - 1, w->cursorColumn = Clamp(w->cursorColumn + columnStep, columns);
      break;
  }
}

void CC708Screen::PutCharacter(uint16_t ch) {
  CC708Window* w = &state_.windows[state_.current];
  if (w->rows == 0 || w->columns == 0) return;  // not defined: nowhere to write
  w->cursorRow = Clamp(w->cursorRow, w->rows), w->cursorColumn = Clamp(w->cursorColumn, w->columns);
  CC708Cell& cell = w->cells[w->cursorRow][w->cursorColumn];
  // The cell gets its own copy of the pen, so later pen commands do not change text already
  // written.
  cell.pen = w->pen;
  cell.ch = ch;
  Advance(w);
}

// A new line against the scroll direction; at the window's edge its cells
// scroll one line and the line freed is emptied.
void CC708Screen::CarriageReturn(CC708Window* w) {
  const int rows = w->rows, columns = w->columns;
  if (rows == 0 || columns == 0) return;
  auto& cells = w->cells;
  switch (w->attributes.scrollDirection) {
    case kCc708LeftToRight:
      if (w->cursorColumn > 0) {
        --w->cursorColumn;
      } else {
        for (int r = 0; r < rows; ++r) {
          // Source and destination overlap, hence memmove; with a single column the length is 0
          // and the cell is just emptied.
          std::memmove(&cells[r][1], &cells[r][0], sizeof(CC708Cell) * (columns - 1));
          cells[r][0] = CC708Cell{};
        }
      }
      break;
    case kCc708RightToLeft:
      if (w->cursorColumn + 1 < columns) {
        ++w->cursorColumn;
      } else {
        for (int r = 0; r < rows; ++r) {
          std::memmove(&cells[r][0], &cells[r][1], sizeof(CC708Cell) * (columns - 1));
          cells[r][columns - 1] = CC708Cell{};
        }
      }
      break;
    case kCc708TopToBottom:
      if (w->cursorRow > 0) {
        --w->cursorRow;
      } else {
        std::memmove(&cells[1], &cells[0], sizeof cells[0] * (rows - 1));
        std::memset(&cells[0], 0, sizeof cells[0]);
      }
      break;
    default:
      if (w->cursorRow + 1 < rows) {
        ++w->cursorRow;
      } else {
        // With 3 rows, rows 1 and 2 move to 0 and 1 and row 2 is emptied, while the cursor stays
        // on row 2.
        std::memmove(&cells[0], &cells[1], sizeof cells[0] * (rows - 1));
        std::memset(&cells[rows - 1], 0, sizeof cells[0]);
      }
      break;
  }
  // The cursor then returns to the start of the new line, which the print direction decides.
  const CC708WindowAttributes& a = w->attributes;
  if (Vertical(a.scrollDirection)) w->cursorColumn = a.printDirection == kCc708LeftToRight ? 0 : columns - 1;
  else w->cursorRow = a.printDirection == kCc708TopToBottom ? 0 : rows - 1;
}

// Makes the window current and sets its geometry and styles from six parameter bytes. Redefining a
// window keeps its cells and its cursor, the latter pulled inside the new size.
void CC708Screen::DefineWindow(int index, const uint8_t* p) {
  state_.current = index;
  CC708Window* w = &state_.windows[index];
  w->visible = p[0] >> 5 & 1, w->rowLock = p[0] >> 4 & 1, w->columnLock = p[0] >> 3 & 1, w->priority = p[0] & 7;
  w->relative = p[1] >> 7, w->anchorVertical = p[1] & 0x7F;
  w->anchorHorizontal = p[2];
  w->anchorPoint = p[3] >> 4;
  // Rows and columns are sent less one, so a defined window has at least one of each: a low nibble
  // of 1 means 2 rows. The cap keeps the size within the cell array.
  w->rows = static_cast<uint8_t>(std::min((p[3] & 0x0F) + 1, kCc708WindowRows));
  w->columns = static_cast<uint8_t>(std::min((p[4] & 0x3F) + 1, kCc708WindowColumns));
  // 0x11 gives window style 2 and pen style 1. Three bits cannot exceed 7, which keeps the lookups
  // inside the style tables.
  w->windowStyle = p[5] >> 3 & 7, w->penStyle = p[5] & 7;
  static_assert(kLastStyle == 7, "three bits of style");
  ApplyWindowStyle(w, w->windowStyle);
  ApplyPenStyle(&w->pen, w->penStyle);
  w->cursorRow = Clamp(w->cursorRow, w->rows), w->cursorColumn = Clamp(w->cursorColumn, w->columns);
  w->defined = 1;
}

// Answers the bytes taken, or 0 when the code's parameters run past the data. Unknown codes are
// skipped together with their parameters, so the next code is read from the right place.
size_t CC708Screen::RunCode(const uint8_t* data, size_t i, size_t size) {
  uint16_t ch = 0;
  if (const size_t taken = ReadCharacter(data, i, size, &ch)) {
    PutCharacter(ch);
    return taken;
  }
  // Checks the length before any parameter is read through `p`.
  const size_t taken = ControlBytes(data, i, size);
  if (taken == 0) return 0;
  const uint8_t code = data[i];
  const uint8_t* p = data + i + 1;
  CC708Window* w = &state_.windows[state_.current];
  switch (code) {
    case kBS:
      if (w->cursorColumn > 0 && w->columns > 0) {
        --w->cursorColumn;
        w->cells[Clamp(w->cursorRow, w->rows)][w->cursorColumn].ch = kSpace;
      }
      break;
    case kFF:
      w->cursorRow = Clamp(w->cursorRow + 1, w->rows);
      break;
    case kHCR:
      w->cursorColumn = Clamp(w->cursorColumn + 1, w->columns), w->cursorRow = 0;
      break;
    case kCR:
      CarriageReturn(w);
      break;
    case kCLW:
    case kDSW:
    case kHDW:
    case kTGW:
    case kDLW:
      // Bit n of the bitmap names window n: 0x05 acts on windows 0 and 2.
      for (int n = 0; n < kCc708Windows; ++n) {
        if (!Listed(p[0], n)) continue;
        CC708Window& x = state_.windows[n];
        if (code == kCLW) {
          for (auto& row : x.cells)
            for (CC708Cell& cell : row) cell.ch = kSpace;
        } else if (code == kDSW) {
          x.visible = 1;
        } else if (code == kHDW) {
          x.visible = 0;
        } else if (code == kTGW) {
          x.visible ^= 1;
        } else {
          // Zero rows and columns make PutCharacter drop text for this window until it is defined
          // again; the current window number stays as it was.
          std::memset(&x, 0, sizeof x);
        }
      }
      break;
    case kRST:
      Clear();
      break;
    case kSPA:
      w->pen.size = (p[0] & 3) == kBadPenSize ? kPenStandard : p[0] & 3;
      w->pen.offset = p[0] >> 2 & 3, w->pen.textTag = p[0] >> 4;
      w->pen.italics = p[1] >> 7, w->pen.underline = p[1] >> 6 & 1, w->pen.font = p[1] & 7;
      w->pen.edgeType = (p[1] >> 3 & 7) > kLastEdgeType ? kEdgeNone : p[1] >> 3 & 7;
      // A later DefineWindow with pen style 0 will now keep this pen.
      w->pen.defined = 1;
      break;
    case kSPC:
      w->pen.foregroundOpacity = p[0] >> 6, w->pen.foreground = p[0] & 0x3F;
      w->pen.backgroundOpacity = p[1] >> 6, w->pen.background = p[1] & 0x3F;
      w->pen.edgeColour = p[2] & 0x3F;
      w->pen.defined = 1;
      break;
    case kSPL:
      w->cursorRow = Clamp(p[0] & 0x0F, w->rows), w->cursorColumn = Clamp(p[1] & 0x3F, w->columns);
      break;
    case kSWA: {
      CC708WindowAttributes& a = w->attributes;
      a.fillOpacity = p[0] >> 6, a.fillColour = p[0] & 0x3F;
      a.borderColour = p[1] & 0x3F;
      // The border type's low two bits come from the second byte and its third from the top of the
      // third byte: 0x40 and 0x80 give 1 | 1 << 2 = 5. Types 6 and 7 become 0.
      const int border = (p[1] >> 6) | (p[2] >> 7) << 2;
      a.borderType = static_cast<uint8_t>(border > kLastBorderType ? 0 : border);
      a.wordWrap = p[2] >> 6 & 1, a.printDirection = p[2] >> 4 & 3, a.scrollDirection = p[2] >> 2 & 3;
      a.justify = p[2] & 3;
      a.effectSpeed = p[3] >> 4, a.effectDirection = p[3] >> 2 & 3;
      a.displayEffect = (p[3] & 3) == kSnapOnlyEffect ? 0 : p[3] & 3;
      break;
    }
    default:
      if (code >= kCW0 && code <= kCW7) state_.current = code - kCW0;
      else if (code >= kDF0 && code <= kDF7) DefineWindow(code - kDF0, p);
      break;  // ETX, DLY, DLC, the other C0 codes and unknown codes
  }
  return taken;
}

// Refuses a record of another kind, standard or service, or one without data, and leaves the state
// untouched. The size check also keeps the subtraction below from wrapping.
HRESULT CC708Screen::RunRecord(const CaptionData* record, CC708ScreenState* copy) {
  if (!record || record->kind != kCaptionDataKind || record->standard != kCaptionStandard708 ||
      record->channel != service_ || record->size <= kCaptionDataHeaderSize) {
    return E_INVALIDARG;
  }
  const size_t size = record->size - kCaptionDataHeaderSize;
  for (size_t i = 0; i < size;) {
    const size_t taken = RunCode(record->data, i, size);
    if (taken == 0) break;  // parameters cut short: the rest is not a code
    i += taken;
  }
  // Set even when the record broke off early, since the codes before the break have taken effect.
  state_.time = record->display;
  if (copy) *copy = state_;
  return S_OK;
}

}  // namespace CCLib
