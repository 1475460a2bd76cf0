// Scope panel layout and headers. The mode menus are built in code (their
// texts are built in, like the preview window's menus).
#include "preview/scopes/scopelayout.h"

#include <algorithm>
#include <cwchar>

#include "kernel/ui/qzuifont.h"

namespace {

constexpr int kScopeLayoutUiFont = 100;
constexpr int kTitleGap = 10;
// Beyond the widest text and both edges the box holds 2 pixels before the text, 10 between text
// and arrow, 5 for the arrow and 4 after it: 21.
constexpr int kBoxExtra = 21;

// ScopePanel_Init starts a panel in the first entry of its table and keeps the table lengths as
// literals (2, 2 and 6), so a new item also needs a new count there.
struct ModeItem {
  int32_t command;
  const wchar_t* text;
};
// The mode menus' items, each with a letter of its own; the box shows the
// chosen one's text without its mark.
constexpr ModeItem kVectorModes[] = {{kScopeModeVectorNormal, L"&Normal"}, {kScopeModeVectorZoomed, L"&Zoomed"}};
constexpr ModeItem kWaveModes[] = {{kScopeModeWaveLuma, L"&Luminance"}, {kScopeModeWaveComposite, L"&Composite"}};
constexpr ModeItem kHistModes[] = {{kScopeModeHistLuma, L"&Luminance"}, {kScopeModeHistRed, L"&Red"},
                                   {kScopeModeHistGreen, L"&Green"},    {kScopeModeHistBlue, L"&Blue"},
                                   {kScopeModeHistAlpha, L"&Alpha"},    {kScopeModeHistAll, L"L&uminance/R/G/B"}};

// A menu text without its letter's mark ("&&" stays one "&"), at most
// `room` - 1 characters.
void CopyWithoutMark(wchar_t* to, const wchar_t* text, size_t room) {
  size_t n = 0;
  for (const wchar_t* p = text; *p && n + 1 < room; ++p) {
    // Steps over the mark and copies the character after it, so in "&&" the second "&" is kept. A
    // mark at the very end has nothing after it and ends the copy.
    if (*p == L'&' && *++p == 0) break;
    to[n++] = *p;
  }
  to[n] = 0;
}

RECT Clip(const RECT& r, const RECT& to) {
  RECT out;
  // Rectangles that do not meet give an all-zero one, which NotEmpty rejects, so the part's flag
  // stays off.
  if (!IntersectRect(&out, &r, &to)) out = RECT{};
  return out;
}
bool NotEmpty(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

}  // namespace

// Each code adds a vertical and a horizontal bit: 18 is 2 + 16, the whole area; 9 is 1 + 8, upper
// left; 20 is 4 + 16, the lower half at full width. The last column matters only where it equals
// kPortraitSwaps.
const ScopeLayoutRow kScopeLayouts[kScopeLayoutCount] = {
    {18068, L"Vectorscope", {18, 0, 0, 0}, 0},
    {18069, L"Waveform", {0, 18, 0, 0}, 0},
    {18070, L"Histogram", {0, 0, 18, 0}, 0},
    {18071, L"RGB Parade", {0, 0, 0, 18}, 0},
    {18072, L"Vectorscope/Waveform", {10, 34, 0, 0}, 192},
    {18073, L"Vectorscope/Waveform/Histogram", {9, 33, 20, 0}, 832},
    {18093, L"Vectorscope/RGB Parade", {10, 0, 0, 34}, 192},
    {18074, L"All", {9, 33, 12, 36}, 960},
};

const wchar_t* ScopePanel_Title(ScopeKind kind) {
  static const wchar_t* const kTitles[kScopeKinds] = {L"Vectorscope", L"Waveform", L"Histogram", L"RGB Parade"};
  return kTitles[kind];
}

int32_t ScopePanel_MenuOf(ScopeKind kind) {
  static const int32_t kMenus[kScopeKinds] = {kScopeMenuVectorscope, kScopeMenuWaveform, kScopeMenuHistogram,
                                              kScopeNoMenu};
  return kMenus[kind];
}

HRESULT ScopePanel_Init(ScopePanel* panel, ScopeKind kind, HDC measure) {
  if (!panel) return E_POINTER;
  // The old menu has to go before the assignment below clears its handle, or it would leak. This
  // also means the panel must already hold a valid or null menu handle.
  ScopePanel_Free(panel);
  *panel = ScopePanel{};
  panel->kind = kind;
  // At most 63 characters go into the cleared 64-character array, so the title stays terminated.
  wcsncpy(panel->title, ScopePanel_Title(kind), 63);
  panel->titleLength = static_cast<int32_t>(wcslen(panel->title));
  panel->menuId = ScopePanel_MenuOf(kind);
  // Text extents depend on the selected font, so the measuring context gets the font the header is
  // painted with. Every exit below must select the old one back.
  HGDIOBJ old = SelectObject(measure, QzGetUIFont(kScopeLayoutUiFont));
  GetTextExtentPoint32W(measure, panel->title, panel->titleLength, &panel->titleExtent);
  if (panel->menuId != kScopeNoMenu) {
    const ModeItem* items = kind == kScopeVectorscope ? kVectorModes : kind == kScopeWaveform ? kWaveModes : kHistModes;
    const int count = kind == kScopeVectorscope ? 2 : kind == kScopeWaveform ? 2 : 6;
    HMENU bar = CreateMenu();
    HMENU popup = bar ? CreatePopupMenu() : nullptr;
    // The popup is not attached to the bar yet, so only the bar needs destroying here. The panel
    // keeps its title but has no menu, and Layout then gives it no box.
    if (!popup) {
      if (bar) DestroyMenu(bar);
      SelectObject(measure, old);
      return E_OUTOFMEMORY;
    }
    // Measures the texts as they are shown, without marks. The largest width and height are kept
    // so that the box fits every mode and need not be laid out again when the mode changes.
    for (int i = 0; i < count; ++i) {
      AppendMenuW(popup, MF_STRING, items[i].command, items[i].text);
      wchar_t shown[64] = {};
      CopyWithoutMark(shown, items[i].text, 64);
      SIZE s{};
      GetTextExtentPoint32W(measure, shown, static_cast<int>(wcslen(shown)), &s);
      panel->widestItem.cx = std::max(panel->widestItem.cx, s.cx);
      panel->widestItem.cy = std::max(panel->widestItem.cy, s.cy);
    }
    // From here the bar owns the popup, and destroying the bar in ScopePanel_Free destroys both.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Mode");
    panel->menu = bar;
    panel->menuPosition = 0;
    panel->modeCommand = items[0].command;
    CopyWithoutMark(panel->modeText, items[0].text, 64);
    panel->modeLength = static_cast<int32_t>(wcslen(panel->modeText));
    GetTextExtentPoint32W(measure, panel->modeText, panel->modeLength, &panel->modeExtent);
  }
  SelectObject(measure, old);
  return S_OK;
}

void ScopePanel_Free(ScopePanel* panel) {
  if (panel && panel->menu) {
    DestroyMenu(panel->menu);
    panel->menu = nullptr;
  }
}

// Finds the command in the popup and takes the text from the menu itself, then updates text,
// position and command together, since the radio mark uses the position and the plots use the
// command. An unknown command changes nothing.
bool ScopePanel_SetMode(ScopePanel* panel, int32_t command) {
  if (!panel || command == 0 || command == panel->modeCommand || !panel->menu) return false;
  HMENU popup = GetSubMenu(panel->menu, 0);
  const int count = popup ? GetMenuItemCount(popup) : 0;
  for (int i = 0; i < count; ++i) {
    if (static_cast<int32_t>(GetMenuItemID(popup, i)) != command) continue;
    wchar_t text[64] = {};
    GetMenuStringW(popup, i, text, 64, MF_BYPOSITION);
    CopyWithoutMark(panel->modeText, text, 64);
    panel->modeLength = static_cast<int32_t>(wcslen(panel->modeText));
    panel->menuPosition = i;
    panel->modeCommand = command;
    // The rectangle already has the widest item's width, so the new text needs no new layout.
    RECT clipped = Clip(panel->modeRect, panel->boxInterior);
    panel->modeRect = clipped;
    return true;
  }
  return false;
}

int32_t ScopePanel_GetMode(const ScopePanel* panel) { return panel && panel->menu ? panel->modeCommand : 0; }

// Works from the top down: the frame and the inner area start at the clipped bottom of the header,
// so the header comes first. Each part is clipped to the panel and gets its flag only if something
// of it remains; painting and hit testing rely on these flags. The extents measured by
// ScopePanel_Init must be there already.
void ScopePanel_Layout(ScopePanel* panel, HDC dc, const RECT& rect) {
  (void)dc;
  const int e = GetSystemMetrics(SM_CXEDGE), f = GetSystemMetrics(SM_CYEDGE);
  const LONG x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
  const RECT& whole = rect;
  panel->panel = rect;
  uint32_t flags = 0;
  auto set = [&](RECT* out, RECT r, uint32_t bit) {
    *out = Clip(r, whole);
    if (NotEmpty(*out)) flags |= bit;
  };
  // Without a menu the widest item is zero high, so the title alone sets the line height.
  const LONG h = std::max(panel->titleExtent.cy, panel->widestItem.cy);
  const LONG ty = y0 + f + 5, tb = ty + h;
  set(&panel->header, RECT{x0, y0, x1, tb + f + 5}, kPanelHeader);
  set(&panel->titleRect, RECT{x0 + 2, ty, x0 + 2 + panel->titleExtent.cx, tb}, kPanelTitle);
  if (panel->menu) {
    // The box starts at the panel's middle, or further right if the title needs the room: in a
    // panel from 0 to 400 with the title ending at 90, max(100, 200) gives 200.
    const LONG bx = std::max<LONG>(panel->titleRect.right + kTitleGap, (x0 + x1) / 2);
    const RECT full{bx, y0 + 2, bx + panel->widestItem.cx + 2 * e + kBoxExtra, tb + f + 3};
    set(&panel->box, full, kPanelBox);
    panel->boxEdges = BF_LEFT | BF_TOP;
    // A side cut off by the panel gets no edge, so the box looks clipped instead of narrower. The
    // interior is then not inset on that side either.
    if (panel->box.right == full.right) panel->boxEdges |= BF_RIGHT;
    if (panel->box.bottom == full.bottom) panel->boxEdges |= BF_BOTTOM;
    RECT interior = panel->box;
    interior.left += e;
    interior.top += f;
    if (panel->boxEdges & BF_RIGHT) interior.right -= e;
    if (panel->boxEdges & BF_BOTTOM) interior.bottom -= f;
    panel->boxInterior = interior;
    set(&panel->modeRect, RECT{bx + e + 2, ty, bx + e + 2 + panel->widestItem.cx, tb}, kPanelModeText);
    // Puts the three arrow rows near the middle of the text line: with ty 7 and tb 20, ay is 12
    // and the rows are 13 to 15.
    const LONG ay = (tb + ty - 3) / 2;
    set(&panel->arrow, RECT{panel->modeRect.right + 10, ay + 1, panel->modeRect.right + 15, ay + 4}, kPanelArrow);
  } else {
    panel->box = panel->modeRect = panel->arrow = panel->boxInterior = RECT{};
  }
  set(&panel->frame, RECT{x0, panel->header.bottom, x1, y1}, kPanelFrame);
  // The right and bottom are inclusive, hence the extra 1: with x1 at 400 and an edge of 2, the
  // last inner column is 397 and the edge takes 398 and 399.
  panel->inner = ScopeRect{static_cast<int32_t>(x0 + e), static_cast<int32_t>(panel->header.bottom + f),
                           static_cast<int32_t>(x1 - e - 1), static_cast<int32_t>(y1 - f - 1)};
  if (panel->inner.Width() > 0 && panel->inner.Height() > 0) flags |= kPanelGraticule | kPanelPlot;
  // Only a starting value; drawing the graticule sets the final plot rectangle.
  panel->plot = panel->inner;
  panel->flags = flags;
}

// In an area taller than wide, a swapping row trades its vertical and horizontal bits, so panels
// side by side become stacked: 10 (left, full height) becomes 17 (upper, full width), and 34
// becomes 20 (lower, full width).
int32_t Scopes_PlacementCode(const ScopeLayoutRow& layout, int32_t kind, const RECT& area) {
  int32_t code = layout.codes[kind];
  if (layout.portrait == kPortraitSwaps && (area.right - area.left) < (area.bottom - area.top))
    code = ((code & 7) << 3) | ((code >> 3) & 7);
  return code;
}

void Scopes_PlacePanels(ScopePanel panels[kScopeKinds], const ScopeLayoutRow& layout, const RECT& area, HDC dc) {
  const LONG ym = (area.top + area.bottom) / 2, xm = (area.left + area.right) / 2;
  for (int32_t k = 0; k < kScopeKinds; ++k) {
    const int32_t code = Scopes_PlacementCode(layout, k, area);
    if (code == 0) {
      // Zero flags keep a hidden panel from being painted or hit, although its old rectangles
      // remain. Clearing the mouse bits drops a hover or press left from before.
      panels[k].flags = 0;
      panels[k].mouse = 0;
      continue;
    }
    RECT r = area;
    // The full-height and full-width bits need no test, because r starts as the whole area.
    // Neighbours share ym or xm without overlapping, as a RECT excludes its right and bottom.
    if (code & kPlaceUpper) r.bottom = ym;
    if (code & kPlaceLower) r.top = ym;
    if (code & kPlaceLeft) r.right = xm;
    if (code & kPlaceRight) r.left = xm;
    ScopePanel_Layout(&panels[k], dc, r);
  }
}

void ScopePanel_PaintHeader(const ScopePanel* panel, HDC dc) {
  if (panel->flags & kPanelHeader) FillRect(dc, &panel->header, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kScopeLayoutUiFont));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (panel->flags & kPanelTitle) {
    RECT r = panel->titleRect;
    DrawTextW(dc, panel->title, panel->titleLength, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (panel->flags & kPanelBox) {
    FillRect(dc, &panel->box, GetSysColorBrush(COLOR_BTNFACE));
    const bool hovered = panel->mouse & kPanelMouseOverBox;
    // The box looks pressed only while the mouse is also over it; text and arrow then move one
    // pixel right and down.
    const bool pressed = hovered && (panel->mouse & kPanelMouseBoxPressed);
    const int shift = pressed ? 1 : 0;
    if (panel->flags & kPanelModeText) {
      RECT r = panel->modeRect;
      OffsetRect(&r, shift, shift);
      IntersectRect(&r, &r, &panel->boxInterior);
      DrawTextW(dc, panel->modeText, panel->modeLength, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (panel->flags & kPanelArrow) {
      HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
      const RECT& a = panel->arrow;
      // Rows of 5, 3 and 1 pixels, each starting one further right, make an arrow pointing down.
      // The loop stops early where the arrow rectangle was clipped.
      for (int row = 0, width = 5; width > 0 && a.top + row < a.bottom; ++row, width -= 2) {
        RECT line{a.left + row + shift, a.top + row + shift, a.left + row + width + shift, a.top + row + 1 + shift};
        FillRect(dc, &line, brush);
      }
    }
    if (hovered) {
      RECT edge = panel->box;
      DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, panel->boxEdges);
    }
  }
  if (panel->flags & kPanelFrame) {
    RECT edge = panel->frame;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}
