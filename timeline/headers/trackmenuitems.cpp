/*
 * Builds the track colour popup and measures and paints the owner-drawn items for track colours
 * and fade curves. Everything hangs on the command id: its range tells a colour item from a fade
 * item, and the id less kCmdTrackColourFirst is the colour index. The window that shows the menu
 * passes its messages to TrackHeader_DrawMenuItem, which filters them by id before Measure or Draw
 * runs. Those two share the padding constants, so a change to one must be matched in the other.
 * Nothing is kept between calls.
 */
#include "timeline/headers/trackmenuitems.h"

#include <algorithm>

#include "model/core/track.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheader.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/skinlook.h"

namespace {

// Equals kImageTop above plus kImageTop below the image; Draw also keeps half of it free at the
// right edge.
constexpr int kItemPadding = 4;
constexpr int kImageTop = 2;
constexpr int kColourItemMinTextHeight = 16;
constexpr int kOtherColourItemMinHeight = 12;
constexpr int kColourItemChars = 7;

// Skin colour indices (the system colours without a skin).
constexpr int kColourMenu = COLOR_MENU;
constexpr int kColourMenuText = COLOR_MENUTEXT;
constexpr int kColourSelected = COLOR_HIGHLIGHT;
constexpr int kColourSelectedText = COLOR_HIGHLIGHTTEXT;
constexpr int kColourDisabledText = COLOR_GRAYTEXT;

bool IsColourItem(UINT id) { return id >= kCmdTrackColourFirst && id <= kCmdTrackColourLast; }
bool IsFadeItem(UINT id) {
  return id >= kCmdCrossfadePairFirst && id < kCmdCrossfadePairFirst + static_cast<UINT>(kFadeCurveMenuRows);
}

// The curves a fade type command shows: the fade-in side and the fade-out
// side, 0 for a side it leaves alone.
void CurvesOf(UINT command, int* in, int* out) {
  // There is no direct way back from a command to its curves, so each pair is tried against
  // FadeCurveMenu_FindCommand, 35 at most since 0 with 0 is skipped. Without a match both sides
  // stay 0 and DrawFadeImage draws no curve.
  static const int kCurves[] = {0, kFadeCurveLinear, kFadeCurveFast, kFadeCurveSlow, kFadeCurveSmooth,
                                kFadeCurveSharp};
  *in = *out = 0;
  for (int a : kCurves)
    for (int b : kCurves)
      if ((a || b) && FadeCurveMenu_FindCommand(a, b) == command) {
        *in = a;
        *out = b;
        return;
      }
}

HFONT MenuFont(TrackViewContext* ctx) {
  return ctx && ctx->font ? ctx->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Measure(TrackViewContext* ctx, MEASUREITEMSTRUCT* m) {
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  if (IsFadeItem(m->itemID)) {
    m->itemHeight = kFadeImageHeight + kItemPadding;
    m->itemWidth = static_cast<UINT>(kFadeImageWidth + check + kItemPadding);
    return;
  }
  HDC dc = GetDC(ctx ? ctx->window : nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont(ctx));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(ctx ? ctx->window : nullptr, dc);
  // The unsigned subtraction makes an id below the first colour wrap to a huge number, so one
  // comparison covers both ends. Ids in the colour range beyond the known colours get the lower
  // minimum: with a text height of 13 a known colour is 16 + 4 = 20 high, another 13 + 4 = 17.
  const bool known = m->itemID - kCmdTrackColourFirst < static_cast<UINT>(kTrackColourCount);
  const int height = known ? std::max<int>(metrics.tmHeight, kColourItemMinTextHeight)
                           : std::max<int>(metrics.tmHeight, kOtherColourItemMinHeight);
  m->itemHeight = static_cast<UINT>(height + kItemPadding);
  m->itemWidth = static_cast<UINT>(kColourItemChars * metrics.tmAveCharWidth + 2);
}

// A fade-in rises from the bottom left, a fade-out falls from the top left; with both set they
// cross in the same box. The rectangle's right and bottom are exclusive, hence the - 1.
void DrawFadeImage(HDC dc, const RECT& r, UINT command, COLORREF colour) {
  int in = 0, out = 0;
  CurvesOf(command, &in, &out);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int bottom = r.bottom - 1;
  if (in) {
    MoveToEx(dc, r.left, bottom, nullptr);
    FadeCurve_Draw(dc, r.left, bottom, r.right - 1, r.top, in);
  }
  if (out) {
    MoveToEx(dc, r.left, r.top, nullptr);
    FadeCurve_Draw(dc, r.left, r.top, r.right - 1, bottom, out);
  }
  // GDI does not delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Draw(const DRAWITEMSTRUCT* d) {
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  const bool disabled = (d->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
  // Disabled is tested before selected, so a greyed item under the pointer keeps its grey text
  // colour on the highlight.
  const COLORREF text = Skin_GetColor(disabled ? kColourDisabledText : selected ? kColourSelectedText : kColourMenuText);
  HDC dc = d->hDC;
  const COLORREF oldBk = SetBkColor(dc, Skin_GetColor(selected ? kColourSelected : kColourMenu));
  // An opaque text call without characters fills the rectangle with the background colour; it
  // covers the whole item, so no old highlight or check mark remains.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &d->rcItem, nullptr, 0, nullptr);
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  RECT image = {d->rcItem.left + check, d->rcItem.top + kImageTop, d->rcItem.right - kItemPadding / 2,
                d->rcItem.bottom - kImageTop};
  if (IsFadeItem(d->itemID)) {
    // A popup stretches its items to the widest one, so the picture is held to its own size
    // instead of growing with the row.
    image.right = std::min<LONG>(image.right, image.left + kFadeImageWidth);
    image.bottom = std::min<LONG>(image.bottom, image.top + kFadeImageHeight);
    DrawFadeImage(dc, image, d->itemID, text);
  } else {
    // The swatch of the item's colour in a frame of the text colour.
    SetBkColor(dc, text);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &image, nullptr, 0, nullptr);
    InflateRect(&image, -1, -1);
    SetBkColor(dc, TrackHeader_TrackColour(static_cast<int32_t>(d->itemID - kCmdTrackColourFirst)));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &image, nullptr, 0, nullptr);
  }
  if (d->itemState & ODS_CHECKED) {
    // The bullet drawn as a round mark of the text colour left of the image.
    const int size = std::min<int>(check, d->rcItem.bottom - d->rcItem.top) / 3;
    const int cx = d->rcItem.left + check / 2, cy = (d->rcItem.top + d->rcItem.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(text);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, cx - size, cy - size, cx + size + 1, cy + size + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  SetBkColor(dc, oldBk);
}

}  // namespace

HMENU TrackHeader_BuildColorMenu(const QZTRACK* track) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (int i = 0; i < kTrackColourCount; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
    info.fType = MFT_OWNERDRAW;
    info.wID = kCmdTrackColourFirst + static_cast<UINT>(i);
    info.dwItemData = static_cast<ULONG_PTR>(i);
    InsertMenuItemW(menu, static_cast<UINT>(i), TRUE, &info);
  }
  if (track) {
    // Keeps the index on an existing item: a negative one checks the first colour, and one equal
    // to kTrackColourCount wraps to the first again.
    const int32_t current = (track->colorIndex < 0 ? 0 : track->colorIndex) % kTrackColourCount;
    CheckMenuItem(menu, kCmdTrackColourFirst + static_cast<UINT>(current), MF_BYCOMMAND | MF_CHECKED);
  }
  return menu;
}

// Only the type is read and written, so the id and state survive. Type flags other than the column
// break are dropped. A command that is not in the menu leaves it unchanged.
void TrackHeader_MakeFadeItemOwnerDrawn(HMENU menu, UINT command) {
  if (!menu || !IsFadeItem(command)) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  if (!GetMenuItemInfoW(menu, command, FALSE, &info)) return;
  info.fType = (info.fType & MFT_MENUBARBREAK) | MFT_OWNERDRAW;
  SetMenuItemInfoW(menu, command, FALSE, &info);
}

// The CtlType test keeps owner-drawn controls of the same window out, since their ids could fall
// into these ranges.
BOOL TrackHeader_DrawMenuItem(TrackViewContext* ctx, UINT message, LPARAM item) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
    if (!m || m->CtlType != ODT_MENU || !(IsColourItem(m->itemID) || IsFadeItem(m->itemID))) return FALSE;
    Measure(ctx, m);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    if (!d || d->CtlType != ODT_MENU || !(IsColourItem(d->itemID) || IsFadeItem(d->itemID))) return FALSE;
    Draw(d);
    return TRUE;
  }
  return FALSE;
}
