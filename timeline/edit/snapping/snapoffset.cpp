/*
 * Paints, hit-tests and drags the snap-offset marker of events. Painting, hit-testing and the item
 * rectangle derive the marker from the same event rectangle and size limits, so a marker that is
 * not drawn cannot be pressed. Mouse messages run a small state machine in one shared drag record:
 * a left press stores the event and takes the capture, the first horizontal move opens the undo
 * step, and release or cancel closes it. EndDrag returns the record to idle, so anything still
 * needed from it must be used before that call.
 */
#include "timeline/edit/snapping/snapoffset.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/paneitemevents.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "ui/skinlook.h"

namespace {

constexpr uint32_t kEventSelectedFlag = 0x2;
constexpr uint32_t kTrackSelectedRows = 0x20000;
constexpr int kMarkerWidth = 6;
constexpr int kMarkerHeight = 6;
constexpr int kHitLeft = 3, kHitRight = 8, kHitUp = 8, kHitDown = 1;
constexpr int kMinEventPixels = 12;
constexpr int kTipPadding = 3;
constexpr int kTipGap = 26;
constexpr int kSnapOffsetUiFontId = 100;

enum DragState { kIdle = 0, kPressed = 1, kDragging = 4, kRightPressed = 12 };

// The one drag in progress. The default values mean idle, so assigning a fresh record ends a drag.
// The event is borrowed and must outlive the drag; window is the one that was given the capture.
struct SnapOffsetDrag {
  int state = kIdle;
  POINT press{0, 0};
  HWND window = nullptr;
  QZEVENT* event = nullptr;
  int grab = 0;
  int64_t low = 0, high = 0;
  int64_t before = 0;
  bool undoOpen = false;
  RECT tip{0, 0, 0, 0};
};
SnapOffsetDrag g_snapOffsetDrag;

int TrackIndexOf(const TrackViewContext* ctx, const QZTRACK* track) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i) == track) return i;
  return -1;
}

void Invalidate(TrackViewContext* ctx, const RECT& r) {
  if (ctx->window && !IsRectEmpty(&r)) InvalidateRect(ctx->window, &r, FALSE);
}

// The area of the event the marker repaints: the whole event rectangle.
void InvalidateEvent(TrackViewContext* ctx, const QZEVENT* event) {
  RECT r;
  if (EventSnapOffset_EventRect(ctx, event, &r)) {
    // EventSnapOffset_EventRect stops one pixel short of the row's event area; the extra two
    // pixels take in its bottom edge.
    r.bottom += kHitDown + 1;
    Invalidate(ctx, r);
  }
}

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, points, count);
  // The old objects go back first, because GDI does not delete a brush that is still selected into
  // a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

COLORREF Blend(COLORREF a, COLORREF b) {
  // Averages the channels separately: 255 and 0 give 127.
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

void EndDrag(TrackViewContext* ctx) {
  // Capture is released just when the drag's window still holds it, so another window's capture is
  // left alone.
  if (g_snapOffsetDrag.window && GetCapture() == g_snapOffsetDrag.window) ReleaseCapture();
  // The tip was drawn straight onto the window, so its area needs a repaint; this must come before
  // the reset, which forgets the rectangle.
  Invalidate(ctx, g_snapOffsetDrag.tip);
  g_snapOffsetDrag = SnapOffsetDrag{};
  TrackView_ClearSnapIndicator(ctx);
}

void ShowTip(TrackViewContext* ctx, int x, int y, int64_t offset) {
  if (!ctx->window) return;
  wchar_t text[kSnapOffsetTextChars + 1];
  const int length = TrackView_FormatSnapOffset(ctx, text, kSnapOffsetTextChars + 1, offset);
  HDC dc = GetDC(ctx->window);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kSnapOffsetUiFontId));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  RECT client;
  GetClientRect(ctx->window, &client);
  RECT box{x, y + kTipGap, x + size.cx + 2 * kTipPadding, y + kTipGap + size.cy + 2 * kTipPadding};
  // Moves the box back into the client area. The left edge is corrected last, so a tip wider than
  // the window keeps the start of its text visible.
  if (box.bottom > client.bottom) OffsetRect(&box, 0, client.bottom - box.bottom);
  if (box.right > client.right) OffsetRect(&box, client.right - box.right, 0);
  if (box.left < client.left) OffsetRect(&box, client.left - box.left, 0);
  HBRUSH fill = CreateSolidBrush(Skin_GetColor(COLOR_INFOBK));
  FillRect(dc, &box, fill);
  FrameRect(dc, &box, Skin_GetBrush(COLOR_WINDOW));
  DeleteObject(fill);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(COLOR_INFOTEXT));
  TextOutW(dc, box.left + kTipPadding, box.top + kTipPadding, text, length);
  SelectObject(dc, oldFont);
  ReleaseDC(ctx->window, dc);
  // A tip that moved or changed size leaves its old box on the window until that area is
  // repainted. An unchanged box was just drawn over and needs nothing.
  if (!EqualRect(&box, &g_snapOffsetDrag.tip)) Invalidate(ctx, g_snapOffsetDrag.tip);
  g_snapOffsetDrag.tip = box;
}

}  // namespace

// A press that has not yet moved sideways does not count as a drag and gives null.
QZEVENT* EventSnapOffset_DraggedEvent() { return g_snapOffsetDrag.state == kDragging ? g_snapOffsetDrag.event : nullptr; }

int TrackView_FormatSnapOffset(const TrackViewContext* ctx, wchar_t* text, size_t size, int64_t offset) {
  if (!text || size == 0) return 0;
  wchar_t label[kSnapOffsetTextChars];
  if (QzLoadString(nullptr, IDS_SNAP_OFFSET, label, kSnapOffsetTextChars) <= 0) label[0] = 0;
  // Works on a copy, so clearing the ruler offset leaves the strip's own format unchanged.
  QZTIMESETTINGS format = ctx->timeFormat;
  format.rulerOffset = 0;  // a duration, not a position on the ruler
  wchar_t time[kSnapOffsetTextChars];
  QzNanoTimeToText(&format, offset, time, kSnapOffsetTextChars);
  const int n = swprintf(text, size, L"%ls %ls", label, time);
  // swprintf returns a negative value when the text does not fit, which becomes length 0 here.
  return n < 0 ? 0 : n;
}

bool EventSnapOffset_EventRect(const TrackViewContext* ctx, const QZEVENT* event, RECT* rect) {
  if (!ctx || !event || !rect) return false;
  const int index = TrackIndexOf(ctx, event->track);
  TrackRowLayout layout{};
  if (index < 0 || !TrackView_LayoutTrackRow(ctx, index, &layout)) return false;
  *rect = RECT{TrackView_TimeToX(ctx, event->start), layout.eventArea.top,
               TrackView_TimeToX(ctx, event->start + event->length), layout.eventArea.bottom - 1};
  // The rectangle has been written by now even when the result is false, as for an event so short
  // that both ends fall on the same pixel.
  return rect->right > rect->left && rect->bottom > rect->top;
}

namespace {

// The event's rectangle when it is large enough to carry a mark: at least
// kMinEventPixels wide and as high as "Min Track Height for Envelopes".
bool MarkedRect(const TrackViewContext* ctx, const QZEVENT* event, RECT* r) {
  return EventSnapOffset_EventRect(ctx, event, r) && r->right - r->left >= kMinEventPixels &&
         r->bottom - r->top >= g_appPrefs.eventPaint.minHeightForEnvelopes;
}

}  // namespace

bool EventSnapOffset_Shown() { return g_appPrefs.eventPaint.showSnapMarks != 0; }

void EventSnapOffset_Paint(HDC dc, TrackViewContext* ctx, const QZEVENT* event, const RECT* rect, bool highlight,
                           int64_t selectionStart, int64_t selectionLength) {
  if (!event || !rect || event->length <= 0 || rect->right <= rect->left) return;
  const int x = TrackView_TimeToX(ctx, event->start + event->snapOffset);
  const int bottom = rect->bottom;
  const bool selected = (event->flags & kEventSelectedFlag) || (event->track && (event->track->flags & kTrackSelectedRows));
  // At offset 0 the line would fall on the event's start edge, so the triangle alone is drawn.
  if (event->snapOffset > 0) {
    const COLORREF line = selected ? Skin_GetColor(COLOR_HIGHLIGHT) : highlight ? RGB(255, 255, 255) : RGB(0, 0, 0);
    HBRUSH brush = CreateSolidBrush(line);
    const RECT r{x, rect->top, x + 1, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  const COLORREF fill = selected ? Skin_GetColor(COLOR_HIGHLIGHT) : Skin_GetColor(COLOR_WINDOW);
  // The upright side stands on the snap time and the tip points right: x 100 and bottom 50 give
  // (100, 49), (100, 43) and (106, 49).
  const POINT triangle[3] = {{x, bottom - 1}, {x, bottom - 1 - kMarkerHeight}, {x + kMarkerWidth, bottom - 1}};
  FillPolygon(dc, triangle, 3, fill);
  if (selectionLength == 0) return;
  // The part of the marker inside the time selection takes the selection's tint.
  const int64_t s = std::min(selectionStart, selectionStart + selectionLength);
  // The selection length may be negative: start 500 with length -200 covers 300 to 500.
  const int64_t e = std::max(selectionStart, selectionStart + selectionLength);
  const int x0 = std::max(TrackView_TimeToX(ctx, s), x), x1 = std::min(TrackView_TimeToX(ctx, e), x + kMarkerWidth);
  if (x1 <= x0) return;
  const int saved = SaveDC(dc);
  // The polygon's outline includes its right corner pixel, while a clip rectangle leaves out its
  // right edge, hence x1 + 1.
  IntersectClipRect(dc, x0, bottom - 1 - kMarkerHeight, x1 + 1, bottom);
  FillPolygon(dc, triangle, 3, Blend(fill, Skin_GetColor(COLOR_HIGHLIGHT)));
  // Drops the narrowed clip, which would otherwise cut off whatever the caller paints next.
  RestoreDC(dc, saved);
}

void EventSnapOffset_PaintAll(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  if (!ctx || !EventSnapOffset_Shown() || ctx->visibleDuration <= 0) return;
  const int64_t first = ctx->visibleStart, last = ctx->visibleStart + ctx->visibleDuration;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    TrackRowLayout layout{};
    if (!track || !track->events || !TrackView_LayoutTrackRow(ctx, i, &layout)) continue;
    // Just the rows are tested against the clip; horizontally the visible time range below
    // decides.
    if (clip && (layout.row.bottom <= clip->top || layout.row.top >= clip->bottom)) continue;
    for (int k = 0; k < track->events->count; ++k) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, k);
      // Ending the walk here relies on the track's events being in start order.
      if (event->start >= last) break;
      // An event that ends exactly at the left edge of the view is out of view.
      if (event->start + event->length <= first) continue;
      RECT r;
      if (!MarkedRect(ctx, event, &r)) continue;
      // The cursor is the start of the time selection, so it is passed together with the selection
      // length.
      EventSnapOffset_Paint(dc, ctx, event, &r, false, ctx->cursor, ctx->selectionLength);
    }
  }
}

bool EventSnapOffset_HitTest(const TrackViewContext* ctx, const QZEVENT* event, int x, int y) {
  if (!EventSnapOffset_Shown() || !event || event->length <= 0) return false;
  RECT r;
  if (!MarkedRect(ctx, event, &r)) return false;
  const int mx = TrackView_TimeToX(ctx, event->start + event->snapOffset);
  // The target is larger than the triangle: with the marker at x 100 and bottom 50 it takes x 98
  // to 108 and y 43 to 51.
  return x > mx - kHitLeft && x <= mx + kHitRight && y > r.bottom - kHitUp && y <= r.bottom + kHitDown;
}

LRESULT EventSnapOffset_ItemRect(const TrackViewContext* ctx, RECT* rect) {
  if (!ctx || !rect || rect->left < kSnapOffsetItemBase) return 0;
  // The rectangle carries the item number in and the result out, so the number is read before the
  // rectangle is overwritten. On a 0 return it is left as it came.
  const QZEVENT* event = PaneItem_EventAt(ctx->project, rect->left - kSnapOffsetItemBase, nullptr);
  RECT r;
  if (!event || !EventSnapOffset_Shown() || !MarkedRect(ctx, event, &r)) return 0;
  const int x = TrackView_TimeToX(ctx, event->start + event->snapOffset);
  *rect = RECT{x, r.bottom - 1 - kMarkerHeight, x + kMarkerWidth, r.bottom - 1};
  return 1;
}

bool EventSnapOffset_TakesMessage(const TrackViewContext*, UINT message, uint32_t part, const QZEVENT* event) {
  // Once a press is held, the part and event under the pointer no longer matter; moves and the
  // release must arrive even when the pointer has left the marker.
  if (g_snapOffsetDrag.state != kIdle) return true;
  const bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                     message == WM_RBUTTONDBLCLK;
  return press && event && part == 7;
}

LRESULT EventSnapOffset_OnMouse(TrackViewContext* ctx, QZEVENT* event, UINT message, WPARAM keys, int x, int y) {
  // During a left drag the stored event wins over the one passed in, which may be whatever the
  // pointer is over now.
  QZEVENT* target = g_snapOffsetDrag.event ? g_snapOffsetDrag.event : event;
  // Moves and left releases count just while the capture is held; WM_CANCELMODE is handled without
  // it, so a drag can still be undone after the capture has gone.
  const bool captured = g_snapOffsetDrag.window && GetCapture() == g_snapOffsetDrag.window;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if ((keys & MK_RBUTTON) || !target) return 0;
      g_snapOffsetDrag = SnapOffsetDrag{};
      g_snapOffsetDrag.state = kPressed;
      g_snapOffsetDrag.press = {x, y};
      g_snapOffsetDrag.window = ctx->window;
      g_snapOffsetDrag.event = target;
      g_snapOffsetDrag.low = 0;
      g_snapOffsetDrag.high = target->length;
      // Pixels from the pointer to the marker, so the marker does not jump to the pointer. Marker
      // at 100 and press at 103 give -3; a move to 120 then aims for x 117.
      g_snapOffsetDrag.grab = TrackView_TimeToX(ctx, target->start + target->snapOffset) - x;
      if (ctx->window) SetCapture(ctx->window);
      InvalidateEvent(ctx, target);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!captured || !target) return 0;
      if (g_snapOffsetDrag.state == kPressed) {
        // Purely vertical movement leaves the press a click.
        if (x == g_snapOffsetDrag.press.x) return 0;
        g_snapOffsetDrag.state = kDragging;
        // The old offset and the undo record are both taken before the first change below. If the
        // undo step does not open, the drag goes on and a cancel restores from this value.
        g_snapOffsetDrag.before = target->snapOffset;
        if (ctx->project && SUCCEEDED(UndoBegin(ctx->project, kUndoEventSnapOffset, nullptr))) {
          g_snapOffsetDrag.undoOpen = true;
          UndoRecordEvent(ctx->project, target, kUndoKindEvent, 0);
        }
      }
      if (g_snapOffsetDrag.state != kDragging) return 0;
      int64_t t = TrackView_XToTime(ctx, x + g_snapOffsetDrag.grab);
      // State 1 follows the stored snapping switch and 0 reverses it, so Shift turns snapping off
      // when it is on and on when it is off.
      t = TrackView_SnapTimeWithCursor(ctx, (keys & MK_SHIFT) ? 0 : 1, t, target->track);
      // Keeps the offset inside the event: with start 1000 and length 500, time 1700 gives 500 and
      // time 900 gives 0.
      const int64_t offset = std::clamp<int64_t>(std::clamp<int64_t>(t - target->start, 0, target->length),
                                                 g_snapOffsetDrag.low, g_snapOffsetDrag.high);
      if (offset != target->snapOffset) {
        target->snapOffset = offset;
        if (g_snapOffsetDrag.undoOpen) UndoMarkModified(ctx->project);
        InvalidateEvent(ctx, target);
      }
      // Pending repaints are carried out now, because one arriving after ShowTip would paint over
      // the tip.
      if (ctx->window) UpdateWindow(ctx->window);
      ShowTip(ctx, x, y, target->snapOffset);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!captured) return 0;
      // A click without a drag moves the cursor to the snap time with no selection: start 1000 and
      // offset 200 give 1200. With Shift it passes the extend flag.
      if (g_snapOffsetDrag.state == kPressed && target) {
        TrackView_SetCursorAndSelection(ctx, target->start + target->snapOffset, 0,
                                        (keys & MK_SHIFT) ? kSelectExtend : 0);
      } else if (g_snapOffsetDrag.state == kDragging) {
        if (g_snapOffsetDrag.undoOpen) UndoEnd(ctx->project, FALSE);
        Project_SetChanged(ctx->project, kChangeSnapOffset);
      }
      if (target) InvalidateEvent(ctx, target);
      EndDrag(ctx);
      return 0;
    }
    case WM_CANCELMODE: {
      if (g_snapOffsetDrag.state == kDragging && target) {
        // The undo step is closed with TRUE here and with FALSE on a normal release. The offset is
        // then set back directly, which also covers a drag without an open step.
        if (g_snapOffsetDrag.undoOpen) UndoEnd(ctx->project, TRUE);
        target->snapOffset = g_snapOffsetDrag.before;
      }
      if (ctx->window) InvalidateRect(ctx->window, nullptr, FALSE);
      EndDrag(ctx);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (g_snapOffsetDrag.state != kIdle || (keys & MK_LBUTTON)) return 0;
      // A right press on the marker changes nothing in the event; it takes the capture and holds
      // the state so that mouse messages up to the release are consumed here.
      g_snapOffsetDrag.state = kRightPressed;
      g_snapOffsetDrag.window = ctx->window;
      if (ctx->window) SetCapture(ctx->window);
      return 0;
    case WM_RBUTTONUP:
      if (g_snapOffsetDrag.state == kRightPressed && !(keys & MK_LBUTTON)) EndDrag(ctx);
      return 0;
    default:
      return 0;
  }
}
