/*
 * Paints marks over the visible event pieces: sub-clip badges, focus brackets and off-frame marks,
 * and separately a two-glyph logo. The three list painters walk the same visible item list, skip
 * pieces that Shows rejects for the clip rectangle, and draw solid boxes through FillBox, which
 * leaves the DC's background colour changed. Only the badge painter writes to the list: it can set
 * a flag in an item's view state that makes later passes skip that item.
 */
#include "timeline/view/paint/eventbadges.h"

#include <algorithm>

#include <commctrl.h>

#include "framework/appprefs.h"
#include "model/core/event.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

constexpr COLORREF kMarkRed = RGB(255, 0, 0);
constexpr COLORREF kLogoBackGlyph = RGB(128, 128, 128);
constexpr int kLogoFrontColour = 15;
constexpr int kBadgeInk = 16;           // the separator colour
constexpr COLORREF kBadgePaper = RGB(255, 255, 255);
constexpr int kBadgeSlack = 4;          // pixels a badge may stand outside the pane
constexpr uint32_t kStateLabelsStick = 0x200400;  // labels and badges keep to the event's start
constexpr wchar_t kLogoFace[] = L"QzLogo";

// The cast holds only for event pieces, so call it after Shows has accepted the item.
const QZEVENT* EventOf(const VisibleItem& item) { return static_cast<const QZEVENT*>(item.subject); }

// The sub-clip badge is image 22 of the program's shared image list (the
// skin's main button images) once the application has loaded it; before,
// the painter's own glyph.
constexpr int kSubclipImage = 22;
struct BadgeImage {
  HIMAGELIST list = nullptr;  // null: the own glyph
  int width = kSubclipBadgeWidth;
  int height = kSubclipBadgeHeight;
};
BadgeImage SubclipBadgeImage() {
  BadgeImage badge;
  HIMAGELIST shared = Toolbar_GetSharedImageList();
  int w = 0, h = 0;
  // The list must hold more than 22 images, since the index counts from zero, and report a real
  // size. If a check fails, the defaults select the painter's own glyph and its size.
  if (shared && ImageList_GetImageCount(shared) > kSubclipImage && ImageList_GetIconSize(shared, &w, &h) && w > 0 &&
      h > 0)
    badge = BadgeImage{shared, w, h};
  return badge;
}

bool Shows(const VisibleItem& item, const RECT* clip) {
  RECT r;
  // Only the yes or no of the intersection is used. A piece that merely touches the clip's edge
  // has no area in common with it and is skipped.
  return VisibleItem_IsEventPiece(item) && item.subject && IntersectRect(&r, &item.rect, clip);
}

}  // namespace

void EventBadges_DrawSubclipGlyph(HDC dc, int x, int y) {
  // A clip holding a smaller clip.
  const COLORREF ink = Skin_GetColor(kBadgeInk);
  const int r = x + kSubclipBadgeWidth, b = y + kSubclipBadgeHeight;
  // The paper goes down first, then four one-pixel edges, then the inner clip, inset 4 pixels at
  // the sides and 3 at top and bottom.
  FillBox(dc, x, y, r, b, kBadgePaper);
  FillBox(dc, x, y, r, y + 1, ink);
  FillBox(dc, x, b - 1, r, b, ink);
  FillBox(dc, x, y, x + 1, b, ink);
  FillBox(dc, r - 1, y, r, b, ink);
  FillBox(dc, x + 4, y + 3, r - 4, b - 3, ink);
}

void EventBadges_PaintSubclipBadges(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  if (!ctx || !dc || !clip || !list) return;
  const TrackViewPane& pane = *ctx->panes[kPaneEventArea];
  const bool stick = (ctx->state & kStateLabelsStick) != 0;
  const BadgeImage badge = SubclipBadgeImage();
  for (int i = 0; i < list->count; ++i) {
    VisibleItem& item = list->items[i];
    if (!Shows(item, clip) || !item.view || (item.view->viewFlags & kViewLabelDrawn)) continue;
    if (!Event_GetParentMedia(EventOf(item))) continue;
    const EventViewState& view = *item.view;
    // The badge is drawn only if the view is larger than it in both directions, so it is never
    // squeezed or cut to fit a small event.
    if (view.width > badge.width && view.height > badge.height) {
      int x = view.visible.left;
      // Without the stick state, the badge is held near the pane. For a pane from 0 to 800, a
      // start at -300 puts it at -4 and one at 900 puts it at 804.
      if (!stick) x = std::clamp<int>(x, pane.rect.left - kBadgeSlack, pane.rect.left + pane.width + kBadgeSlack);
      const int y = view.visible.top + (view.height - badge.height) / 2;
      if (badge.list)
        ImageList_Draw(badge.list, kSubclipImage, dc, x, y, ILD_NORMAL);
      else
        EventBadges_DrawSubclipGlyph(dc, x, y);
    }
    // With take info off, the flag is set here, even if the event was too small for its badge, and
    // this view state is then skipped until the flag is cleared. With take info on, the flag stays
    // as it was.
    if (!g_appPrefs.editing.showActiveTakeInfo) item.view->viewFlags |= kViewLabelDrawn;
  }
}

void EventBadges_PaintFocusBrackets(HDC dc, const RECT* clip, const VisibleItemList* list) {
  if (!dc || !clip || !list) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!(item.flags & (kItemFocusLeft | kItemFocusRight)) || !Shows(item, clip)) continue;
    const RECT& p = item.rect;
    // The arms are no longer than the view's width, or the piece's width if it has no view state,
    // so on a narrow event they stop short of the usual reach.
    const int reach = std::min(kFocusBracketReach, item.view ? item.view->width : int(p.right - p.left));
    const int w = kFocusBracketWidth;
    // The two sides are tested separately, so a piece with both flags gets a bracket at each end.
    if (item.flags & kItemFocusLeft) {
      FillBox(dc, p.left, p.top, p.left + w, p.bottom, kMarkRed);
      FillBox(dc, p.left, p.top, p.left + reach, p.top + w, kMarkRed);
      FillBox(dc, p.left, p.bottom - w, p.left + reach, p.bottom, kMarkRed);
    }
    if (item.flags & kItemFocusRight) {
      FillBox(dc, p.right - w, p.top, p.right, p.bottom, kMarkRed);
      FillBox(dc, p.right - reach, p.top, p.right, p.top + w, kMarkRed);
      FillBox(dc, p.right - reach, p.bottom - w, p.right, p.bottom, kMarkRed);
    }
  }
}

void EventBadges_PaintFrameAlignment(HDC dc, const RECT* clip, const VisibleItemList* list) {
  if (!dc || !clip || !list) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!(item.flags & (kItemStartOffFrame | kItemEndOffFrame)) || !Shows(item, clip)) continue;
    const RECT& p = item.rect;
    // The start mark lies wholly inside the piece, while the end mark reaches one pixel beyond its
    // right edge.
    if (item.flags & kItemStartOffFrame) FillBox(dc, p.left, p.top, p.left + kOffFrameMarkWidth, p.bottom, kMarkRed);
    // Over the end's frame column (the pixel at the piece's right) and the two before it.
    if (item.flags & kItemEndOffFrame)
      FillBox(dc, p.right + 1 - kOffFrameMarkWidth, p.top, p.right + 1, p.bottom, kMarkRed);
  }
}

void TrackView_DrawLogo(HDC dc, const RECT* rect) {
  if (!dc || !rect || rect->bottom - rect->top < kLogoMinHeight) return;
  const int height = rect->bottom - rect->top;
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_DECORATIVE, kLogoFace);
  if (!font) return;
  HGDIOBJ oldFont = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  TEXTMETRICW metrics{};
  // GDI silently substitutes another font when the requested one is not installed. Comparing the
  // selected face's name keeps plain letters from appearing in place of the logo, and nothing is
  // drawn then.
  if (GetTextFaceW(dc, LF_FACESIZE, face) > 0 && lstrcmpiW(face, kLogoFace) == 0 && GetTextMetricsW(dc, &metrics)) {
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    const COLORREF oldText = GetTextColor(dc);
    const int x = (rect->left + rect->right) / 2;
    // The baseline sits half the descent above the bottom: with a descent of 20 and a bottom of
    // 200, it is at 190.
    const int y = rect->bottom - metrics.tmDescent / 2;
    SetTextColor(dc, kLogoBackGlyph);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, rect, L"a", 1, nullptr);
    SetTextColor(dc, Skin_GetColor(kLogoFrontColour));
    // Drawn at the same point as the grey glyph and over it; the transparent background mode keeps
    // the first glyph visible around the second.
    ExtTextOutW(dc, x, y, ETO_CLIPPED, rect, L"e", 1, nullptr);
    SetTextColor(dc, oldText);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
  }
  // The font has to be out of the DC before it can be deleted, and it is created anew for each
  // call because its height follows the rectangle.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
