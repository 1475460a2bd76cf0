// The row header pane of a keyframe strip (pane 1): one labelled row per row
// of the source with its enable check box or pre/post toggle, the current row
// highlighted, and the splitter at its right edge that sets the shared width.
#include <windowsx.h>

#include <algorithm>

#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

// The last 8 pixels before the pane's right edge belong to the splitter. Labels end before them,
// while a row's fill runs halfway in, so the grip stays visible beside the rows.
constexpr int kSplitterWidth = 8;
constexpr int kLayoutPadding = 6;
constexpr int kAreaMinimum = 50;
// Used when there is no strip or its width is 0. It equals kSplitterWidth, so a collapsed header
// is nothing but splitter and can still be dragged open.
constexpr int kNoWidthLayout = 8;
constexpr int kKeyframeStripHeaderSkinRowColour = 15;
constexpr int kSkinLabel = 17;
constexpr int kSkinEmphasis = 8;
constexpr int kKeyframeStripHeaderBlend5Percent = 13;
constexpr int kLabelCharacters = 256;
constexpr int kLabelGap = 4;
constexpr uint32_t kSplitterCursorPart = 65537;
// Values of ctx->dragMode set by a button press in this pane. The release and WM_CANCELMODE put it
// back to 0.
constexpr int kDragSplitter = 30;
constexpr int kDragToggle = 31;
constexpr COLORREF kPressedButtonColour = RGB(176, 176, 176);
constexpr COLORREF kCurrentRowColour = RGB(56, 96, 160);
constexpr COLORREF kEdgeColour = RGB(24, 24, 24);
constexpr COLORREF kButtonColour = RGB(232, 232, 232);
constexpr UINT IDS_PRE_POST_TOGGLE = 1780;
constexpr UINT IDS_ENABLE_ROW = 1781;

KeyframeStrip* KeyframeStripHeaderStrip(TrackViewContext* ctx) { return KeyframeStrip_FromContext(ctx); }

// The label's space in a row: from the button (or the pane's left) to the splitter.
RECT LabelRect(KeyframeStrip* strip, const TrackViewPane* pane, int row) {
  const RECT& r = pane->rect;
  const int top = KeyframeStrip_RowTop(strip, row);
  RECT button;
  // The button rectangle is read only when the row has a button. A button ending at x = 20 starts
  // the label at 24; without one the label starts 4 pixels from the pane's left.
  const int left = KeyframeStrip_RowButtonRect(&button, strip, row) != kRowButtonNone ? button.right + kLabelGap
                                                                                      : r.left + kLabelGap;
  return RECT{left, top, r.right - kSplitterWidth, top + strip->rowHeight};
}

// The row's label into `label`; true when it is wider than its space.
bool LabelCutShort(TrackViewContext* ctx, KeyframeStrip* strip, const TrackViewPane* pane, int row, wchar_t* label) {
  KeyframeSourceDesc* desc = &strip->keys.desc;
  // A false result makes HeaderHitTest pass a null tooltip text, so a strip without a source or
  // without row names shows no label there.
  if (!strip->hasSource || !desc->GetRowName) return false;
  desc->GetRowName(desc, row, label, kLabelCharacters);
  // The callback is told only the capacity, so the end is forced here; lstrlenW below needs a
  // terminated string.
  label[kLabelCharacters - 1] = 0;
  if (!label[0]) return false;
  const RECT space = LabelRect(strip, pane, row);
  HDC dc = GetDC(ctx->window);
  if (!dc) return false;
  // HeaderPaint picks its font by the same rule. If the two differed, the measured width would not
  // match the drawn one.
  HGDIOBJ old = SelectObject(dc, ctx->font ? ctx->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SIZE size{};
  GetTextExtentPoint32W(dc, label, lstrlenW(label), &size);
  SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  // A label exactly as wide as its space counts as fitting: 100 in 100 is false, 101 in 100 is
  // true.
  return size.cx > space.right - space.left;
}

int HeaderInit(TrackViewContext* ctx, TrackViewPane*, int phase) {
  KeyframeStrip* strip = KeyframeStripHeaderStrip(ctx);
  // Only phase 0 takes over the shared width, and a shared width of 0 leaves the strip's own value
  // alone.
  if (phase == 0 && strip && KeyframeStrip_SharedHeaderWidth) strip->headerWidth = KeyframeStrip_SharedHeaderWidth;
  return 1;
}

void HeaderLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  KeyframeStrip* strip = KeyframeStripHeaderStrip(ctx);
  const int stripWidth = free->right - free->left;
  int width = strip && strip->headerWidth ? strip->headerWidth + kLayoutPadding : kNoWidthLayout;
  // The key area keeps at least 50 pixels and the result never goes negative. With a header width
  // of 120, a strip of 600 gives 126, a strip of 150 gives 100 and a strip of 40 gives 0.
  width = std::max(std::min(width, stripWidth - kAreaMinimum), 0);
  pane->rect.left = free->left;
  pane->rect.top = free->top;
  pane->width = width;
  pane->height = free->bottom - free->top;  // the area's layout trims it to the rows' span
  // What is left of the free rectangle starts at the header's right edge, so a pane laid out from
  // it next sits beside the header.
  free->left += width;
}

uint32_t HeaderHitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  KeyframeStrip* strip = KeyframeStripHeaderStrip(ctx);
  if (!strip) return 0;
  // Tested before the rows, so the splitter can be grabbed at any height, also above the first row
  // and below the last.
  if (x >= pane->rect.right - kSplitterWidth) return kHeaderPartSplitter;
  int row = -1;
  if (y < pane->rect.top) return kHeaderPartAbove;
  if (!KeyframeStrip_RowAtY(strip, y, &row)) return kHeaderPartBelow;
  RECT button;
  const POINT p = {x, y};
  const int kind = KeyframeStrip_RowButtonRect(&button, strip, row);
  // Both button kinds set a tooltip, but only the pre/post toggle has a hit code of its own. A
  // check box reports its row, and KeyframeStrip_RowClick finds out by itself that the box was
  // hit.
  if (kind != kRowButtonNone && PtInRect(&button, p)) {
    TrackView_SetHitTooltip(ctx, kind == kRowButtonPrePost ? IDS_PRE_POST_TOGGLE : IDS_ENABLE_ROW);
    if (kind == kRowButtonPrePost) return kHeaderPartPrePost;
  } else {
    // A label cut short shows itself whole.
    wchar_t label[kLabelCharacters] = {};
    TrackView_SetHitTooltipText(ctx, LabelCutShort(ctx, strip, pane, row, label) ? label : nullptr);
  }
  // The code counts from the first visible row: with firstRow 3, row 5 gives kHeaderPartRow + 2.
  // After scrolling, the same code means another row.
  return kHeaderPartRow + static_cast<uint32_t>(row - strip->firstRow);
}

LRESULT HeaderMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  KeyframeStrip* strip = KeyframeStripHeaderStrip(ctx);
  if (!strip) return DefWindowProcW(ctx->window, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (HeaderHitTest(ctx, pane, x, y) == kHeaderPartSplitter) {
        ctx->dragMode = kDragSplitter;
        ctx->dragStartX = x;
        // Each move computes the width from these start values and not from the last width.
        // Starting at 120, a press at x = 124 and a move to 144 gives 140.
        strip->splitterStartWidth = strip->headerWidth;
        SetCapture(ctx->window);
        return 0;
      }
      // KeyframeStrip_RowAtY stores the pressed row as the last condition, so it is written only
      // for a single press on a toggle. A double click goes on to KeyframeStrip_RowClick, which
      // can at most make the row current.
      if (HeaderHitTest(ctx, pane, x, y) == kHeaderPartPrePost && message == WM_LBUTTONDOWN &&
          KeyframeStrip_RowAtY(strip, y, &strip->pressedToggleRow)) {
        // Pressed until the release: the release over it switches the effect's place.
        ctx->dragMode = kDragToggle;
        SetCapture(ctx->window);
        TrackView_InvalidateAll(ctx, 0);
        return 0;
      }
      // True means that a row's state or the current row changed; other clicks leave the focus
      // where it was.
      if (KeyframeStrip_RowClick(strip, x, y)) {
        TrackView_InvalidateHitTest(ctx);
        SetFocus(ctx->window);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (ctx->dragMode == kDragSplitter)
        KeyframeStrip_SetHeaderWidth(strip, TRUE, strip->splitterStartWidth + x - ctx->dragStartX);
      return 0;
    case WM_LBUTTONUP:
    // Cancelling shares the release path so that mode and capture are given up either way, but
    // only a real button release may switch the effect.
    case WM_CANCELMODE:
      if (ctx->dragMode == kDragToggle) {
        ctx->dragMode = 0;
        if (GetCapture() == ctx->window) ReleaseCapture();
        RECT button;
        const POINT p = {x, y};
        const int row = strip->pressedToggleRow;
        TrackView_InvalidateAll(ctx, 0);
        // The rectangle is asked for again, as the press kept only the row. Releasing outside the
        // button ends the press without a change.
        if (message == WM_LBUTTONUP && KeyframeStrip_RowButtonRect(&button, strip, row) == kRowButtonPrePost &&
            PtInRect(&button, p))
          KeyframeStrip_TogglePrePost(strip, row);
        return 0;
      }
      if (ctx->dragMode == kDragSplitter) {
        ctx->dragMode = 0;
        if (GetCapture() == ctx->window) ReleaseCapture();
      }
      return 0;
    default: return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

void PaintButton(HDC dc, const RECT& r, int kind, int state, bool pressed) {
  FillBox(dc, r.left, r.top, r.right, r.bottom, kEdgeColour);
  // The face is inset by one pixel, which leaves the box drawn before it as a border.
  FillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, pressed ? kPressedButtonColour : kButtonColour);
  HPEN pen = CreatePen(PS_SOLID, 2, kEdgeColour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (kind == kRowButtonCheck && state == kRowStateChecked) {
    MoveToEx(dc, r.left + w / 5, r.top + h / 2, nullptr);
    LineTo(dc, r.left + w * 2 / 5, r.bottom - h / 4);
    LineTo(dc, r.right - w / 5, r.top + h / 4);
  } else if (kind == kRowButtonPrePost) {
    // An arrow pointing right for post, left for pre.
    const bool post = state == 3;
    MoveToEx(dc, r.left + w / 5, r.top + h / 2, nullptr);
    LineTo(dc, r.right - w / 5, r.top + h / 2);
    // For a button 20 wide starting at 0, post has its tip at 16 and wings from 11; pre has its
    // tip at 4 and wings from 9.
    const int tip = post ? r.right - w / 5 : r.left + w / 5, back = post ? -w / 4 : w / 4;
    MoveToEx(dc, tip + back, r.top + h / 4, nullptr);
    LineTo(dc, tip, r.top + h / 2);
    LineTo(dc, tip + back, r.bottom - h / 4);
  }
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void HeaderPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  KeyframeStrip* strip = KeyframeStripHeaderStrip(ctx);
  const RECT& r = pane->rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The matching RestoreDC takes back the clipping, font, background mode and text colour set
  // below, so the caller gets its device context unchanged.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  const COLORREF base = Skin_GetColor(kKeyframeStripHeaderSkinRowColour);
  // Twice the blend of a dark row, so the space below the rows stands apart from them.
  FillBox(dc, r.left, r.top, r.right, r.bottom, BlendColorRef(base, RGB(0, 0, 0), kKeyframeStripHeaderBlend5Percent * 2));
  if (strip && strip->hasSource) {
    KeyframeSourceDesc* desc = &strip->keys.desc;
    SelectObject(dc, ctx->font ? ctx->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    SetBkMode(dc, TRANSPARENT);
    // One row more than visibleRows covers a row cut off at the bottom: firstRow 4 with 6 visible
    // rows runs up to row 10, unless the rows or the pane end first.
    for (int row = strip->firstRow; row < strip->rowTotal && row < strip->firstRow + strip->visibleRows + 1; ++row) {
      const int top = KeyframeStrip_RowTop(strip, row);
      if (top >= r.bottom) break;
      const int bottom = top + strip->rowHeight;
      // The shade follows the row's own number and not its place on screen, so the stripes move
      // with the rows when scrolling.
      COLORREF fill = BlendColorRef(base, row % 2 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0), kKeyframeStripHeaderBlend5Percent);
      if (row == desc->currentRow) fill = kCurrentRowColour;
      FillBox(dc, r.left, top, r.right - kSplitterWidth / 2, bottom, fill);
      FillBox(dc, r.left, top, r.right, top + 1, kEdgeColour);
      RECT button;
      const int kind = KeyframeStrip_RowButtonRect(&button, strip, row);
      // The look depends only on the pressed row, so the button stays down while the pointer is
      // dragged off it.
      const bool pressed = ctx->dragMode == kDragToggle && strip->pressedToggleRow == row;
      if (kind != kRowButtonNone)
        PaintButton(dc, button, kind, desc->GetRowState ? desc->GetRowState(desc, row) : 0, pressed);
      wchar_t label[kLabelCharacters] = {};
      if (desc->GetRowName) desc->GetRowName(desc, row, label, kLabelCharacters);
      label[kLabelCharacters - 1] = 0;
      const bool emphasis = desc->GetRowEmphasis && desc->GetRowEmphasis(desc, row);
      SetTextColor(dc, Skin_GetColor(emphasis ? kSkinEmphasis : kSkinLabel));
      RECT text = LabelRect(strip, pane, row);
      // DT_NOPREFIX keeps an ampersand in a row name as it is. A label that ends in an ellipsis
      // here is one HeaderHitTest can show in full.
      DrawTextW(dc, label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }
  FillBox(dc, r.right - 1, r.top, r.right, r.bottom, kEdgeColour);
  RestoreDC(dc, saved);
}

LPCWSTR HeaderCursor(TrackViewContext*, TrackViewPane*, uint32_t hitCode) {
  // Only the low 16 bits are compared for the splitter part, so bits above them do not change the
  // cursor.
  return ((hitCode & 0xffff) == kHeaderPartSplitter || hitCode == kSplitterCursorPart) ? IDC_SIZEWE : IDC_ARROW;
}

LRESULT HeaderNotify(TrackViewContext*, TrackViewPane*, UINT, WPARAM, LPARAM) { return 0; }
LRESULT HeaderHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return 1; }

const TrackViewPaneHandlers kHeaderHandlers = {HeaderInit,   HeaderLayout, HeaderHitTest, HeaderMessage, HeaderPaint,
                                               HeaderCursor, nullptr,      HeaderNotify,  HeaderHelp};

}  // namespace

const TrackViewPaneHandlers* KeyframeStrip_HeaderHandlers() { return &kHeaderHandlers; }

// Returns true only when something changed. A click on a check box switches it without making its
// row current.
bool KeyframeStrip_RowClick(KeyframeStrip* strip, int x, int y) {
  if (!strip || !strip->hasSource || !strip->keys.desc.GetKeyframeCount) return false;
  KeyframeSourceDesc* desc = &strip->keys.desc;
  int row = -1;
  if (!KeyframeStrip_RowAtY(strip, y, &row)) return false;
  RECT button;
  const POINT p = {x, y};
  if (KeyframeStrip_RowButtonRect(&button, strip, row) == kRowButtonCheck && PtInRect(&button, p)) {
    if (!desc->GetRowState || !desc->SetRowState) return false;
    KeyframeSource_BeginEdit(desc, 0);
    KeyframeSource_PrepareEdit(desc);
    // Any state other than checked becomes checked. The write stands between PrepareEdit and
    // EndEdit, so the source has had its call to prepare before the row changes.
    desc->SetRowState(desc, row, desc->GetRowState(desc, row) == kRowStateChecked ? kRowStateUnchecked : kRowStateChecked);
    KeyframeSource_EndEdit(desc, FALSE);
    TrackView_InvalidateAll(strip->ctx, 0);
    return true;
  }
  if (row == desc->currentRow) return false;
  KeyframeStrip_SetCurrentRow(strip, row, FALSE);
  KeyframeStrip_ScrollToRow(strip, row);
  TrackView_InvalidateAll(strip->ctx, 0);
  return true;
}

namespace {
// Empty until KeyframeStrip_SetChainCalls fills it; with no togglePlacement in it,
// KeyframeStrip_TogglePrePost refuses before opening an edit.
KeyframeStripChainCalls g_chainCalls{};
}  // namespace

const KeyframeStripChainCalls* KeyframeStrip_SetChainCalls(const KeyframeStripChainCalls* calls) {
  static KeyframeStripChainCalls previous{};
  previous = g_chainCalls;
  // The calls are copied, so the caller's structure need not outlive this call; null clears them
  // all.
  g_chainCalls = calls ? *calls : KeyframeStripChainCalls{};
  return &previous;
}

bool KeyframeStrip_TogglePrePost(KeyframeStrip* strip, int row) {
  if (!strip || !strip->hasSource || !g_chainCalls.togglePlacement) return false;
  KeyframeSourceDesc* desc = &strip->keys.desc;
  RECT button;
  if (KeyframeStrip_RowButtonRect(&button, strip, row) != kRowButtonPrePost) return false;
  KeyframeSource_BeginEdit(desc, kKeyframeUndoPrePost);
  KeyframeSource_PrepareEdit(desc);
  // Switching the place can put the effect in another row, and the result is that row's number.
  // The steps below use it, as `row` may now name a different effect.
  const int moved = g_chainCalls.togglePlacement(desc, row);
  KeyframeSource_EndEdit(desc, FALSE);
  KeyframeStrip_ScrollToRow(strip, moved);
  // The current row follows the effect only when it really moved. The function returns true even
  // when the row stayed the same.
  if (moved != row && moved >= 0) {
    KeyframeStrip_SetCurrentRow(strip, moved, FALSE);
    if (g_chainCalls.showSlot) g_chainCalls.showSlot(desc, moved);
  }
  TrackView_InvalidateAll(strip->ctx, 0);
  return true;
}
