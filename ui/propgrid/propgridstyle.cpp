/*
 * Computes a row's rectangles and later paints the row from them. Init has to supply the grid and
 * item first: Layout returns without an item, Paint without either. Layout stores its results in
 * the item in content coordinates, and Paint shifts copies of them by the scroll offsets. The rows
 * of one pass share the tQZPROPERTYLAYOUT record, through which a parent's indent reaches its
 * children. Name supplies the text that Paint draws and IsNameTruncated measures.
 */
#include "ui/propgrid/propgridstyle.h"

#include <algorithm>
#include <new>

#include "kernel/ui/qzuifont.h"
#include "ui/propgrid/propgrid.h"

namespace {

constexpr int kNormalFont = 100, kBoldFont = 104;
constexpr int kRowPadding = 4, kGroupRowPadding = 7, kGroupOffset = 2;
constexpr int kIndentStep = 12;
constexpr int kBoxSize = 9, kBoxLeft = 2, kBoxRight = 11, kNameGap = 14, kNameInset = 2;
constexpr int kHeadingTextWeight = 32;
constexpr int kTruncationLimit = 270;

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A line is a filled rectangle, so x1 and y1 lie just outside it: from (5, 8) to (6, 20) it covers
// one column, 12 pixels high.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  RECT r{x0, y0, x1, y1};
  FillSolid(dc, r, colour);
}

}  // namespace

int PropGrid_TextHeight() {
  return std::max(QzGetUIFontTextHeight(kNormalFont, L"Ag"), QzGetUIFontTextHeight(kBoldFont, L"Ag"));
}

COLORREF PropGrid_Blend(COLORREF a, COLORREF b, int weight) {
  auto mix = [weight](int x, int y) {
    // Divides by 255 with rounding, using shifts: from 0 towards 255 at weight 128, v is 32640 +
    // 128 = 32768, then (32768 + 128) >> 8 = 128. Weight 0 gives x and 255 gives y.
    int v = (y - x) * weight + 128;
    v = (v + (v >> 8)) >> 8;
    return std::clamp(x + v, 0, 255);
  };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

CQzPropertyCtlStyleHandler* CQzPropertyCtlStyleHandler::CreateDefault() {
  return new (std::nothrow) CQzPropertyCtlStyleHandler();
}

void CQzPropertyCtlStyleHandler::Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item) {
  grid_ = grid;
  item_ = item;
  useKernelColors_ = grid ? grid->ColorMode() : FALSE;
}

std::wstring CQzPropertyCtlStyleHandler::FullText() const {
  // An empty text_ counts as no override, so SetText with null or an empty text brings the
  // descriptor's name back.
  if (!text_.empty()) return text_;
  return item_ ? std::wstring(PropDesc_Text(item_->desc->name)) : std::wstring();
}

std::wstring CQzPropertyCtlStyleHandler::Name() const {
  std::wstring text = FullText();
  const size_t feed = text.find(L'\n');
  return feed == std::wstring::npos ? text : text.substr(0, feed);
}

bool CQzPropertyCtlStyleHandler::IsGroupRow() const { return item_ && item_->level == 0 && !item_->valueHandler; }

void CQzPropertyCtlStyleHandler::Layout(tQZPROPERTYLAYOUT* layout) {
  if (!item_ || !layout) return;
  const int level = std::clamp(item_->level, 0, kQzPropMaxLevels - 1);
  int indent;
  // Siblings reuse the stored indent; after a change of level it is rebuilt from the level above,
  // giving 0, 12 and 24 for levels 0 to 2. previousLevel and y are only read here, so whoever runs
  // the pass has to advance them between rows.
  if (level == layout->previousLevel) indent = layout->indent[level];
  else indent = level == 0 ? 0 : layout->indent[level - 1] + kIndentStep;
  layout->indent[level] = indent;

  const int h = PropGrid_TextHeight();
  const bool group = IsGroupRow();
  const int rowHeight = h + (group ? kGroupRowPadding : kRowPadding);
  const int y = layout->y;
  item_->rcRow = RECT{0, y, layout->clientWidth, y + rowHeight};
  const int g = group ? kGroupOffset : 0;
  // With text 15 high, a row with a value is 19 high and b is 5, so the box spans y + 5 to y + 14.
  // An even row height makes the box 10 high instead of 9.
  const int b = (rowHeight - kBoxSize) / 2;
  // A box that would reach the splitter becomes an empty rectangle, which Paint takes as no box.
  if (indent + kBoxRight >= layout->splitX) item_->rcExpander = RECT{};
  else item_->rcExpander = RECT{indent + kBoxLeft, y + b + g, indent + kBoxRight, y + rowHeight - b + g};
  const int d = item_->valueHandler ? layout->splitX : layout->clientWidth;
  item_->rcName.right = d - kNameInset;
  item_->rcName.left = std::min(indent + kNameGap, d - kNameInset);
  item_->rcName.top = y + g + 2;
  item_->rcName.bottom = item_->rcName.top + h;
  if (item_->valueHandler) item_->rcValue = RECT{d + 1, y, layout->clientWidth - 1, y + rowHeight - 1};
  else item_->rcValue = RECT{};
}

// The :: matters: windows.h defines DrawText as a macro, so in a UNICODE build this method is
// itself named DrawTextW, and an unqualified call would find it and recurse.
int CQzPropertyCtlStyleHandler::DrawText(HDC dc, const wchar_t* text, int count, RECT* rect, UINT format) {
  return ::DrawTextW(dc, text, count, rect, format);
}

void CQzPropertyCtlStyleHandler::Paint(HDC dc, int scrollX, int scrollY) {
  if (!item_ || !grid_) return;
  const COLORREF window = grid_->SysColor(COLOR_WINDOW);
  const COLORREF windowText = grid_->SysColor(COLOR_WINDOWTEXT);
  const COLORREF highlight = grid_->SysColor(COLOR_HIGHLIGHT);
  const COLORREF face = grid_->SysColor(COLOR_BTNFACE);
  const bool valued = item_->valueHandler != nullptr;
  const bool selected = (item_->flags & QZPROPITEM_SELECTED) != 0;
  RECT row = item_->rcRow, name = item_->rcName, box = item_->rcExpander;
  OffsetRect(&row, -scrollX, -scrollY);
  OffsetRect(&name, -scrollX, -scrollY);
  OffsetRect(&box, -scrollX, -scrollY);

  HGDIOBJ oldFont =
      SelectObject(dc, QzGetUIFont(valued || (item_->desc->flags & QZPROPDESC_NORMALFONT) ? kNormalFont : kBoldFont));
  SetBkMode(dc, TRANSPARENT);
  COLORREF textColour = valued ? windowText : PropGrid_Blend(windowText, window, kHeadingTextWeight);
  // Backgrounds go down from the largest to the smallest, row, band, then selection, because each
  // covers the one before; text, box and separators follow.
  FillSolid(dc, row, window);
  if (IsGroupRow()) {
    // Leaves 2 pixels of the row free above the band and 1 below, as Layout puts a group row's
    // name.top at y + 4 and makes the row 7 higher than the text.
    RECT band{row.left, std::max(row.top, name.top - 2), row.right, std::min(row.bottom, name.bottom + 2)};
    FillSolid(dc, band, PropGrid_Blend(highlight, face, 128 + 64));
    Line(dc, band.left, band.top, band.right, band.top + 1, highlight);
    Line(dc, band.left, band.bottom - 1, band.right, band.bottom, highlight);
  }
  if (selected) {
    const bool focused = grid_->HasFocusWithin();
    FillSolid(dc, name, focused ? highlight : face);
    textColour = focused ? grid_->SysColor(COLOR_HIGHLIGHTTEXT) : windowText;
  }
  // Tested after the selection, so a disabled row stays grey even when it is selected.
  if (item_->flags & QZPROPITEM_DISABLED) textColour = grid_->SysColor(COLOR_GRAYTEXT);
  SetTextColor(dc, textColour);
  const std::wstring text = Name();
  RECT textRect = name;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
           DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);

  if (box.right > box.left) {
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    if (grid_->CanToggle(item_) && (item_->flags & QZPROPITEM_HASCHILDREN)) {
      // The expander: a framed box with a minus when expanded and a plus when folded.
      HBRUSH frame = CreateSolidBrush(PropGrid_Blend(windowText, window, 128));
      FrameRect(dc, &box, frame);
      DeleteObject(frame);
      Line(dc, box.left + 2, cy, box.right - 2, cy + 1, windowText);
      if (!(item_->flags & QZPROPITEM_EXPANDED)) Line(dc, cx, box.top + 2, cx + 1, box.bottom - 2, windowText);
    } else {
      const COLORREF tint = PropGrid_Blend(
          PropGrid_Blend(grid_->SysColor(COLOR_GRADIENTACTIVECAPTION), grid_->SysColor(COLOR_ACTIVECAPTION), 64),
          window, 172);
      const COLORREF dot = selected ? highlight : tint;
      // Four strips round a 3 by 2 centre, with the corners left out: a mark 5 wide and 4 high for
      // a row that has nothing to fold.
      Line(dc, cx - 2, cy, cx - 1, cy + 2, dot);
      Line(dc, cx + 2, cy, cx + 3, cy + 2, dot);
      Line(dc, cx - 1, cy - 1, cx + 2, cy, dot);
      Line(dc, cx - 1, cy + 2, cx + 2, cy + 3, dot);
      Line(dc, cx - 1, cy, cx + 2, cy + 2, face);
    }
  }
  if (!IsGroupRow()) Line(dc, name.left, row.bottom - 1, row.right, row.bottom, item_->lineColor);
  if (valued) Line(dc, name.right, row.top, name.right + 1, row.bottom, item_->lineColor);
  SelectObject(dc, oldFont);
}

BOOL CQzPropertyCtlStyleHandler::IsNameTruncated(HDC dc) {
  if (!item_) return FALSE;
  std::wstring text = Name();
  if (text.size() > kTruncationLimit) text.resize(kTruncationLimit);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kNormalFont));
  // DT_CALCRECT draws nothing and sets the rectangle to the width the text needs; working on a
  // copy keeps the row's layout intact.
  RECT r = item_->rcName;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  return r.right - r.left > item_->rcName.right - item_->rcName.left;
}
