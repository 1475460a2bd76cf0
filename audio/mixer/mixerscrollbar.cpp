// The horizontal scroll bar the mixer pane draws and drives itself: arrows,
// page areas and a thumb over the pane's horizontal view, with auto-repeat
// while an arrow or a page area is held.
#include <windowsx.h>

#include <algorithm>

#include "audio/mixer/mixerpane.h"
#include "skins/skincolours.h"
#include "ui/skinlook.h"

namespace {

constexpr int kMinBarHeight = 14;
// Decides only whether the arrows still fit beside a thumb; the drawn thumb gets its least length
// from kTrackSlack.
constexpr int kMinThumb = 12;
constexpr int kTrackSlack = 12;  // the thumb is at least this long
constexpr int kThumbKeep = 8;    // near the end the thumb keeps this much
constexpr int kMinWidthForMouse = 10;
constexpr int kRepeatReach = 10;  // the part under the cursor counts this far above and below the bar

// a * b / c rounded to nearest, halves away from zero, through 64 bits.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const int64_t n = a * b;
  const bool negative = (n < 0) != (c < 0);
  const int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
  // Doubling both sides adds half the divisor before the cut: 7 * 1 / 2 gives (14 + 2) / 4 = 4,
  // and -7 gives -4 because the sign is put back afterwards.
  const int64_t q = (an * 2 + ac) / (2 * ac);
  return negative ? -q : q;
}

// With a page of 1000 an arrow moves 50 and a page area 500. The division cuts toward zero, so
// with a page below 20 the arrows move nothing.
int32_t ScrollStep(uint32_t part, int32_t page) {
  switch (part) {
    case TM_HSCROLL::kPartLeftArrow: return -page / 20;
    case TM_HSCROLL::kPartRightArrow: return page / 20;
    case TM_HSCROLL::kPartPageLeft: return -page / 2;
    case TM_HSCROLL::kPartPageRight: return page / 2;
    default: return 0;
  }
}

// A range test, so it rests on the numeric order of the part codes: a code placed between the two
// arrows would repeat as well.
bool IsRepeatPart(uint32_t part) { return part >= TM_HSCROLL::kPartLeftArrow && part <= TM_HSCROLL::kPartRightArrow; }

}  // namespace

// Cuts the bar off the bottom of remaining and leaves the rest to the caller. Without room or need
// the height is 0, which Paint takes as nothing to draw.
void TM_HSCROLL::Layout(TrackMixer* pane, RECT* remaining) {
  int h = std::max(GetSystemMetrics(SM_CYHSCROLL), kMinBarHeight);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  const int minThumb = std::max(GetSystemMetrics(SM_CXHTHUMB), kMinThumb);
  if (remaining->bottom - remaining->top < h) h = 0;
  if (!pane->ScrollBarNeeded()) h = 0;
  const int w = std::max<int>(0, remaining->right - remaining->left);
  remaining->bottom = std::max(remaining->top, remaining->bottom - h);
  SetBand(remaining->left, remaining->bottom, w, h);
  // Both arrows are dropped together when they and a minimum thumb do not fit, and the track then
  // spans the whole bar.
  const int a = w < minThumb + 2 * arrow ? 0 : arrow;
  trackStart = left + a;
  trackEnd = right - a;
  // Shorter than the track by kTrackSlack, the amount ThumbRect adds back on the right. The result
  // is at least 1, since OnMouse divides by it: a track of 166 gives 154, one of 12 gives 1.
  trackLength = trackEnd - trackStart >= 13 ? (trackEnd - trackStart) - kTrackSlack : 1;
}

// With trackStart 17, trackLength 154, extent 1000, page 500 and position 250, the left edge is 17
// + 39 = 56 and the right edge 17 + 116 + 12 = 145. At position 500 the right edge is 183, exactly
// the end of the track.
RECT TM_HSCROLL::ThumbRect(const TrackMixer* pane) const {
  const int64_t e = extent, l = trackLength;
  if (e <= 0) return RECT{};
  const int64_t p = pane->position, w = pane->page;
  int thumbLeft = static_cast<int>(trackStart + MulDivRound(p, l, e));
  int thumbRight = static_cast<int>(trackStart + MulDivRound(p + w, l, e) + kTrackSlack);
  if (thumbRight > trackEnd) {
    thumbRight = trackEnd;
    if (trackEnd < thumbLeft + kThumbKeep) thumbLeft = std::max(trackEnd - kThumbKeep, 0);
  }
  return RECT{thumbLeft, top, thumbRight, bottom};
}

uint32_t TM_HSCROLL::HitTest(TrackMixer* pane, int x, int y) {
  if (!Contains(x, y)) return 0;
  if (x < trackStart) return kPartLeftArrow;
  if (x >= trackEnd) return kPartRightArrow;
  const RECT t = ThumbRect(pane);
  if (x < t.left) return kPartPageLeft;
  if (x >= t.right) return kPartPageRight;
  return kPartThumb;
}

void TM_HSCROLL::OnTimer(TrackMixer* pane, UINT_PTR id) {
  if (id != kPaneRepeatTimer || !pane->window) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(pane->window, &at);
  uint32_t part = 0;
  // The row is pulled into the bar because HitTest answers 0 for a point outside it.
  if (at.y >= top - kRepeatReach && at.y < bottom + kRepeatReach) part = HitTest(pane, at.x, std::clamp<int>(at.y, top, bottom - 1));
  // Paging stops by itself once the thumb arrives under the cursor, as the part is then the thumb.
  // The timer is not stopped here, so scrolling resumes when the cursor returns to the pressed
  // part.
  if (part != pressedPart || !IsRepeatPart(part)) return;
  pane->Scroll(ScrollStep(part, pane->page));
  const RECT band = Rect();
  RedrawWindow(pane->window, &band, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT TM_HSCROLL::OnMouse(TrackMixer* pane, UINT message, WPARAM wParam, LPARAM lParam) {
  if (extent < 0 || width <= kMinWidthForMouse - 1 || !pane->window) return 0;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const RECT band = Rect();
  auto repaint = [&](bool now) {
    InvalidateRect(pane->window, &band, FALSE);
    if (now) UpdateWindow(pane->window);
  };
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      pressedPart = pane->hit & kRowPartMask;
      partHighlighted = TRUE;
      SetCapture(pane->window);
      pane->mouseState = 1;
      if (pressedPart == kPartThumb) {
        // Drags are measured from the press and not from the last move, so rounding errors do not
        // add up.
        pressX = x;
        pressPosition = pane->position;
      } else if (IsRepeatPart(pressedPart)) {
        pane->Scroll(ScrollStep(pressedPart, pane->page));
        pane->StartRepeatTimer();
        repaint(true);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (GetCapture() != pane->window || !pressedPart) return 0;
      const int32_t before = pane->position;
      if (pressedPart == kPartThumb) {
        // The reverse of ThumbRect's scale: 10 pixels at extent 1000 and trackLength 154 move the
        // view by 65.
        const int64_t moved = MulDivRound(x - pressX, extent, std::max<int32_t>(trackLength, 1));
        const int32_t target = std::clamp<int32_t>(static_cast<int32_t>(pressPosition + moved), 0,
                                                   std::max<int32_t>(0, extent - pane->page));
        if (target != before) pane->SetView(target, pane->page, 0);
      } else {
        const uint32_t under = y >= top && y < bottom ? HitTest(pane, x, y) : 0;
        partHighlighted = under == pressedPart ? TRUE : FALSE;
      }
      // With Ctrl held the bar is only marked for painting, not painted at once.
      repaint(!(wParam & MK_CONTROL));
      return 0;
    }
    case WM_LBUTTONUP: {
      if (GetCapture() != pane->window) return 0;
      if (pressedPart == kPartThumb) {
        const int64_t moved = MulDivRound(x - pressX, extent, std::max<int32_t>(trackLength, 1));
        const int32_t target = std::clamp<int32_t>(static_cast<int32_t>(pressPosition + moved), 0,
                                                   std::max<int32_t>(0, extent - pane->page));
        if (target != pane->position) pane->SetView(target, pane->page, 0);
      }
      pane->StopRepeatTimer();
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED before it returns; code
      // reached that way already finds no pressed part.
      pressedPart = 0;
      partHighlighted = FALSE;
      ReleaseCapture();
      pane->mouseState = 0;
      repaint(true);
      return 0;
    }
    // The view stays where the last move left it; pressPosition is not put back.
    case WM_CANCELMODE:
      pressedPart = 0;
      pane->StopRepeatTimer();
      if (GetCapture() == pane->window) ReleaseCapture();
      pane->mouseState = 0;
      UpdateWindow(pane->window);
      return 0;
    default:
      return 0;
  }
}

void TM_HSCROLL::Paint(TrackMixer* pane, HDC dc, const RECT* rect) {
  RECT band = Rect(), meet{};
  if (height <= 0 || !IntersectRect(&meet, &band, rect)) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, meet.left, meet.top, meet.right, meet.bottom);
  // The track between the arrows in the dither of the text and face colours.
  RECT track = {trackStart, top, trackEnd, bottom - 1};
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_HIGHLIGHT));
  const COLORREF oldBack = SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  if (HBRUSH dither = QzGetUIBrush(kUiBrushDither)) FillRect(dc, &track, dither);
  else FillRect(dc, &track, Skin_GetBrush(QZSKINCOLOR_FACE));
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  RECT line = {left, bottom - 1, right, bottom};
  FillRect(dc, &line, Skin_GetBrush(QZSKINCOLOR_FACE));
  if (extent > 0) {
    thumb = ThumbRect(pane);
    RECT t = thumb;
    FillRect(dc, &t, Skin_GetBrush(QZSKINCOLOR_FACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
  if (trackStart > left) {
    RECT l = {left, top, trackStart, bottom};
    DrawFrameControl(dc, &l, DFC_SCROLL, DFCS_SCROLLLEFT |
                     (pressedPart == kPartLeftArrow && partHighlighted ? DFCS_PUSHED : 0));
    RECT r = {trackEnd, top, right, bottom};
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLRIGHT |
                     (pressedPart == kPartRightArrow && partHighlighted ? DFCS_PUSHED : 0));
  }
  RestoreDC(dc, saved);
}
