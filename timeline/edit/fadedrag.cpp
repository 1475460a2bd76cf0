/*
 * Finds the fade edge, handle or gain line of an event under the pointer and turns a press there
 * into a drag that rewrites the event's fade record. One global record, g_drag, carries the drag
 * from press to release, so a second press is refused until it is idle again. A move lays the
 * event out afresh, turns the pointer into a time or a gain and writes the record back. The undo
 * step opens with the first real move, ahead of the first change, and ends on release or cancel.
 * Finish then frees the mouse and the strip's drag mode.
 */
#include "timeline/edit/fadedrag.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/fadecurvemenu.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/paneitemevents.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/fadetip.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr int kUndoFadeOp = 60;
constexpr uint32_t kHitPartMask = 0xffff;
// A fade of zero length has no edge inside the event, so its handle is the top corner: from 2
// pixels above the visible top to 6 below it.
constexpr int kTopZoneAbove = 2;
constexpr int kTopZoneBelow = 6;
constexpr int32_t kTenthsFloor = -600;
constexpr double kVideoGainStep = 1000.0;  // a pixel of a fine video gain drag is 0.001

struct SavedGain {
  QZEVENT* event;
  float gain;
};

// One fade drag at a time in the program.
struct FadeDrag {
  TrackViewContext* ctx = nullptr;
  QZEVENT* event = nullptr;
  int row = -1;
  int part = kFadePartNone;
  int32_t state = kFadeDragIdle;
  bool undoOpen = false;
  POINT press{};
  int lastY = 0;
  // Distance from the pointer to the grabbed handle at the press, added to later pointer positions
  // so that the handle does not jump under the pointer.
  int grabX = 0, grabY = 0;
  // The grabbed event's whole fade record at the press, put back by a cancel.
  QZFADERECORD saved{};
  double startGain = 1.0;
  // The highest gain the grabbed event may take before the loudest selected event would pass 1.
  double gainLimit = 1.0;
  std::vector<SavedGain> others;  // every selected event of a gain drag with its gain at the press
};
FadeDrag g_drag;

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool FadeInPart(int part) {
  return part == kFadePartInEdge || part == kFadePartInEdgeCrossfade || part == kFadePartInHandle;
}

bool EdgePart(int part) {
  return part == kFadePartInEdge || part == kFadePartInEdgeCrossfade || part == kFadePartOutEdge ||
         part == kFadePartOutEdgeCrossfade;
}

// The event's pixel box on its row as the painter lays it out.
bool LayOut(TrackViewContext* ctx, const QZEVENT* event, int row, EventViewState* view) {
  TrackRowLayout layout{};
  if (!event || !TrackView_LayoutTrackRow(ctx, row, &layout)) return false;
  const TrackViewPane* area = ctx->panes[kPaneEventArea];
  if (!area) return false;
  // The window reaches past the pane by the margin on both sides, so an event just off the edge
  // still gets a box.
  const int64_t windowStart = TrackView_XToTime(ctx, area->rect.left - kVisibleMarginPixels);
  const int64_t windowEnd = TrackView_XToTime(ctx, area->rect.left + area->width + kVisibleMarginPixels);
  *view = EventViewState{};
  Event_LayoutView(event, ctx, windowStart, windowEnd, &layout.eventArea, view);
  // An event with nothing inside the window counts as not laid out; callers then refuse the press
  // or skip the move.
  return view->visibleLength > 0;
}

bool IsVideo(const QZEVENT* event) { return event->track && event->track->type == QZTRACK_VIDEO; }

// The project is marked modified on exactly S_OK; another success code such as S_FALSE leaves the
// mark alone.
void Apply(QZEVENT* event, QZFADERECORD* record) {
  if (Event_SetFadeRecord(event, record) == S_OK) UndoMarkModified(Event_GetProject(event));
}

// Puts every event the drag changed back as it was at the press.
void RestoreSaved() {
  // A copy goes to the setter, which takes a writable record, so the saved one stays as it was at
  // the press.
  QZFADERECORD record = g_drag.saved;
  Event_SetFadeRecord(g_drag.event, &record);
  for (const SavedGain& other : g_drag.others) {
    if (other.event == g_drag.event) continue;
    // The drag changes nothing but the gain of the other events, so their present fade lengths are
    // kept and the gain alone is put back.
    QZFADERECORD r = other.event->fade;
    r.gain = other.gain;
    Event_SetFadeRecord(other.event, &r);
  }
}

// Has to run before the first Apply of a drag, because the events are recorded in the state they
// have at this moment.
void OpenUndo() {
  QZPROJECT* project = Event_GetProject(g_drag.event);
  UndoBegin(project, kUndoFadeOp, nullptr);
  g_drag.undoOpen = true;
  UndoRecordEvent(project, g_drag.event, kUndoKindEvent, 0);
  for (const SavedGain& other : g_drag.others)
    if (other.event != g_drag.event) UndoRecordEvent(project, other.event, kUndoKindEvent, 0);
}

// A coarse drag reads the gain straight from the pointer's height. A fine drag counts pixels from
// lastY and steps the present gain: 0.001 a pixel on video, a tenth of a decibel a pixel on other
// tracks.
double DraggedGain(const EventViewState& view, int y, bool fine) {
  const QZEVENT* event = g_drag.event;
  if (!fine) return Event_YToGain(&view, y + g_drag.grabY);
  const int delta = g_drag.lastY - y;  // up raises the gain
  const double gain = event->fade.gain;
  double next;
  if (IsVideo(event)) {
    // Rounding to whole steps first keeps fine moves on the grid: gain 0.5 moved up 3 pixels is
    // 500 + 3, giving 0.503.
    next = (std::round(gain * kVideoGainStep) + delta) / kVideoGainStep;
  } else {
    next = TenthsDbToGain(GainToTenthsDb(gain, kTenthsFloor) + delta, kTenthsFloor);
  }
  return std::clamp(next, 0.0, 1.0);
}

void DragTo(TrackViewContext* ctx, int x, int y) {
  QZEVENT* event = g_drag.event;
  EventViewState view{};
  // Without a box there is nothing to measure the pointer against, so the move is dropped and the
  // drag goes on.
  if (!LayOut(ctx, event, g_drag.row, &view)) return;
  // The pointer is held to the visible box and a pixel around it, so a drag far outside gives the
  // same result as one at the border.
  x = std::clamp<int>(x, view.visible.left, view.visible.right + 1);
  y = std::clamp<int>(y, view.visible.top - 1, view.visible.bottom + 1);
  // The change starts from the event's present record, so the fields this part does not drag keep
  // their values.
  QZFADERECORD record = event->fade;
  const int64_t length = event->length;
  if (g_drag.part == kFadePartGainLine) {
    const bool fine = Down(VK_CONTROL) || Down(VK_RBUTTON);
    double gain = std::min(DraggedGain(view, y, fine), g_drag.gainLimit);
    record.gain = static_cast<float>(gain);
    Apply(event, &record);
    if (g_drag.startGain > 0.0) {
      // The ratio is taken from the gains at the press, not from the last move, so rounding does
      // not pile up and the proportions survive a trip down to zero and back. With 0.5 at the
      // press and 0.25 now, an event that had 0.8 gets 0.4.
      const double scale = gain / g_drag.startGain;
      for (const SavedGain& other : g_drag.others) {
        if (other.event == event) continue;
        QZFADERECORD r = other.event->fade;
        r.gain = static_cast<float>(std::min(other.gain * scale, 1.0));
        Apply(other.event, &r);
      }
    }
    if (fine) {
      // The pointer stays on the gain line; later moves count from there.
      // Moving the pointer sends a move of its own, which finds it on the
      // line and changes nothing.
      const int lineY = Event_GainToY(event->fade.gain, &view) - g_drag.grabY;
      if (lineY != y) {
        POINT screen{x, lineY};
        ClientToScreen(ctx->window, &screen);
        SetCursorPos(screen.x, screen.y);
      }
      g_drag.lastY = lineY;
    }
  } else {
    const int64_t relative = Event_XToTime(x + g_drag.grabX, event, &view);
    // Snapping works in project time, so the event's start is added before it and taken off after
    // it. The clamp comes last because a snap point may lie outside the event.
    const int64_t snapped = TrackView_SnapTime(ctx, Down(VK_SHIFT) ? 0 : 1, nullptr, event->start + relative);
    const int64_t t = std::clamp<int64_t>(snapped - event->start, 0, length);
    if (FadeInPart(g_drag.part)) {
      record.fadeIn = t;
      // The two fades may meet but not overlap, so the opposite one gives way: in an event of
      // length 1000 with a fade-out of 400, a fade-in dragged to 700 cuts the fade-out to 300.
      record.fadeOut = std::min(record.fadeOut, length - t);
    } else {
      // The fade-out is stored as a length from the event's end, while t is counted from its
      // start.
      record.fadeOut = length - t;
      record.fadeIn = std::min(record.fadeIn, t);
    }
    Apply(event, &record);
  }
  MainTimeline_InvalidateEvents(ctx);
  TrackView_DrawFadeTip(ctx, POINT{x, y});
}

// A click on a fade edge puts the edit cursor on the fade's boundary.
void ClickOnEdge(TrackViewContext* ctx) {
  const QZEVENT* event = g_drag.event;
  const int64_t t = FadeInPart(g_drag.part) ? event->start + event->fade.fadeIn
                                            : event->start + event->length - event->fade.fadeOut;
  const int64_t at = TrackView_QuantizeToFrame(ctx, t);
  // With Shift the cursor stays and the selection runs from it to the boundary; the length is
  // negative when the boundary lies left of the cursor.
  if (Down(VK_SHIFT)) TrackView_SetCursorAndSelection(ctx, ctx->cursor, at - ctx->cursor, kSelectExtend);
  else TrackView_SetCursorAndSelection(ctx, at, 0, 0);
}

// Clears the event pointer, so a caller that still needs the event or its project has to read it
// before this call. Fields left over here do not reach the next drag, since a new press assigns a
// fresh record.
void Finish(TrackViewContext* ctx) {
  TrackView_HideFadeTip(ctx);
  g_drag.state = kFadeDragIdle;
  g_drag.others.clear();
  g_drag.event = nullptr;
  g_drag.ctx = nullptr;
  ctx->dragMode = 0;
  // The state is already idle here, so a message sent by the release of the capture finds no drag
  // running. A capture held by another window is left alone.
  if (GetCapture() == ctx->window) ReleaseCapture();
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

}  // namespace

// The fade-in is tested first, then the fade-out, and the gain line last, so where they lie within
// reach of each other the fade wins over the line.
int TrackView_HitFadeHandle(TrackViewContext* ctx, QZEVENT* event, int row, int x, int y) {
  if (!ctx || !event || event->length <= 0) return kFadePartNone;
  EventViewState view{};
  if (!LayOut(ctx, event, row, &view)) return kFadePartNone;
  // The slop is given in pixels but the horizontal tests compare times, so it is converted at the
  // event's present zoom.
  const int64_t tolerance = Event_PixelsToTime(&view, kFadeHandleSlop);
  const int64_t t = Event_XToTime(x, event, &view);
  const int gainY = Event_GainToY(event->fade.gain, &view);
  const bool nearLine = std::abs(y - gainY) <= kFadeHandleSlop;
  const int top = view.visible.top;
  const bool inTopZone = y >= top - kTopZoneAbove && y <= top + kTopZoneBelow;
  const int64_t length = event->length;
  const int64_t fadeIn = event->fade.fadeIn, fadeOut = event->fade.fadeOut;
  // A start that is scrolled out of the laid-out part has no handle to offer; the same holds for
  // the end further down.
  if (event->start >= view.visibleStart) {
    if (fadeIn <= 0) {
      if (std::llabs(t) <= tolerance && inTopZone) return kFadePartInHandle;
    } else if (std::llabs(t - fadeIn) <= tolerance) {
      // The handle sits where the fade's boundary meets the gain line; the rest of the boundary is
      // the edge.
      return nearLine ? kFadePartInHandle : kFadePartInEdge;
    }
  }
  if (event->start + length <= view.visibleStart + view.visibleLength) {
    if (fadeOut <= 0) {
      if (std::llabs(t - length) <= tolerance && inTopZone) return kFadePartOutHandle;
    } else if (std::llabs(t - (length - fadeOut)) <= tolerance) {
      return nearLine ? kFadePartOutHandle : kFadePartOutEdge;
    }
  }
  // The line takes presses up to the slop on both sides, but no higher than the top zone: with the
  // line and the top both at y 100, that is 98 to 105.
  if (g_eventPaintSettings.showXFadeMode > 1 && view.height > g_eventPaintSettings.minHeightForEnvelopes &&
      y >= std::max(gainY - kFadeHandleSlop, top - kTopZoneAbove) && y <= gainY + kFadeHandleSlop) {
    // At the ends of the line a fade shorter than the slop is taken instead, so a fade can also be
    // drawn out from the line's end when the line lies below the top zone.
    if (fadeIn < tolerance && std::llabs(t) <= tolerance) return kFadePartInHandle;
    if (fadeOut < tolerance && std::llabs(t - length) <= tolerance) return kFadePartOutHandle;
    return kFadePartGainLine;
  }
  return kFadePartNone;
}

bool TrackView_BeginFadeDrag(TrackViewContext* ctx, QZEVENT* event, int row, int part, UINT message, int x, int y) {
  if (!ctx || !event || part <= kFadePartNone || part > kFadePartOutEdgeCrossfade) return false;
  const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
  if (!right && message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return false;
  if (g_drag.state != kFadeDragIdle) return false;
  // A press while the other button is down belongs to another gesture and starts nothing.
  if (right ? Down(VK_LBUTTON) : Down(VK_RBUTTON)) return false;
  EventViewState view{};
  if (!LayOut(ctx, event, row, &view)) return false;
  if (right) {
    // The right button offers the fade's curve menu on release, when the
    // fade has one; elsewhere the press stays the edit tool's.
    const int64_t t = FadeCurveMenu_TimeForPart(event, part, Event_XToTime(x, event, &view));
    // The menu is built here just to learn whether there is one, and destroyed at once; nothing of
    // it is kept for the release.
    HMENU menu = TrackView_BuildFadeCurveMenu(ctx, event, t, part, nullptr, nullptr);
    if (!menu) return false;
    DestroyMenu(menu);
    g_drag = FadeDrag{};
    g_drag.ctx = ctx;
    g_drag.event = event;
    g_drag.row = row;
    g_drag.part = part;
    g_drag.press = POINT{x, y};
    g_drag.state = kFadeDragRightPressed;
    ctx->dragMode = kDragModeFade;
    SetCapture(ctx->window);
    return true;
  }
  g_drag = FadeDrag{};
  g_drag.ctx = ctx;
  g_drag.event = event;
  g_drag.row = row;
  g_drag.part = part;
  g_drag.press = POINT{x, y};
  g_drag.lastY = y;
  g_drag.saved = event->fade;
  const int64_t length = event->length;
  int64_t handle;
  if (part == kFadePartGainLine) {
    handle = Event_XToTime(x, event, &view);
    g_drag.startGain = event->fade.gain;
    g_drag.gainLimit = 1.0;
    // If the grabbed event is not selected the list stays empty and its gain changes alone.
    // Otherwise the list includes the grabbed event itself, which the loops over it skip.
    if (event->flags & QZEVENT_F_SELECTED) {
      // Scaling keeps every selected gain at or below 1.
      double largest = 0.0;
      QZPROJECT* project = Event_GetProject(event);
      for (int t = 0; project && project->tracks && t < project->tracks->count; ++t) {
        const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
        for (int i = 0; track->events && i < track->events->count; ++i) {
          QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
          if (!(e->flags & QZEVENT_F_SELECTED)) continue;
          g_drag.others.push_back(SavedGain{e, e->fade.gain});
          largest = std::max(largest, static_cast<double>(e->fade.gain));
        }
      }
      // With 0.5 grabbed and 0.8 the loudest, the limit is 0.625: the scale is then 1.25 and the
      // loudest lands on exactly 1.
      if (largest > 0.0) g_drag.gainLimit = std::min(g_drag.startGain / largest, 1.0);
    }
  } else if (FadeInPart(part)) {
    // A stored fade may not fit the event's length, so the handle's place is held inside the
    // event.
    handle = std::clamp<int64_t>(event->fade.fadeIn, 0, length);
  } else {
    handle = length - std::clamp<int64_t>(event->fade.fadeOut, 0, length);
  }
  // With the handle at x 200 and the press at 203 the offset is -3, so a pointer at 250 puts the
  // handle at 247.
  g_drag.grabX = Event_TimeToX(event, &view, handle) - x;
  g_drag.grabY = Event_GainToY(event->fade.gain, &view) - y;
  if (part == kFadePartGainLine) g_drag.grabX = 0;
  g_drag.state = kFadeDragPressed;
  ctx->dragMode = kDragModeFade;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  TrackView_ShowFadeTip(ctx, event, row, part, POINT{x, y});
  SetCapture(ctx->window);
  return true;
}

bool TrackView_FadePress(TrackViewContext* ctx, const EventHitRecord* hit, uint32_t hitPart, UINT message, int x,
                         int y) {
  if (!ctx || !hit || !hit->event) return false;
  if (hitPart != kPartEventBody && hitPart != kPartEventLeftEdge && hitPart != kPartEventRightEdge) return false;
  const int part = TrackView_HitFadeHandle(ctx, hit->event, hit->trackIndex, x, y);
  return part != kFadePartNone && TrackView_BeginFadeDrag(ctx, hit->event, hit->trackIndex, part, message, x, y);
}

LPCWSTR TrackView_FadeHandleCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode) {
  const uint32_t part = hitCode & kHitPartMask;
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  POINT pointer{};
  // The cursor is asked for without a position, so the pointer is read from the system. While a
  // drag mode is on, the event area's own cursor is used.
  if (ctx->dragMode == kModeIdle && hit && hit->event && GetCursorPos(&pointer) && ScreenToClient(ctx->window, &pointer) &&
      (part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge)) {
    const int fade = TrackView_HitFadeHandle(ctx, hit->event, hit->trackIndex, pointer.x, pointer.y);
    if (fade != kFadePartNone) return FadeDrag_SystemCursor(EventDrag_CursorForPart(fade));
  }
  return TrackView_EventAreaCursor(ctx, pane, hitCode);
}

LPCWSTR FadeDrag_SystemCursor(int cursorId) {
  switch (cursorId) {
    case kCursorFadeIn:
    case kCursorFadeOut:
      return IDC_SIZEWE;
    case kCursorGain:
      return IDC_SIZENS;
    default:
      return IDC_ARROW;
  }
}

LRESULT TrackView_FadeHandleMessage(TrackViewContext* ctx, UINT message, WPARAM, LPARAM point) {
  // Messages for another strip than the one pressed are not the drag's.
  if (!ctx || g_drag.ctx != ctx || g_drag.state == kFadeDragIdle) return 0;
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  switch (message) {
    case WM_MOUSEMOVE:
      if (GetCapture() != ctx->window || g_drag.state == kFadeDragRightPressed) return 0;
      ctx->lastDragX = x;
      ctx->lastDragY = y;
      if (g_drag.state == kFadeDragPressed) {
        // A wobble of one pixel still counts as a click and opens no undo step.
        if (std::abs(x - g_drag.press.x) <= 1 && std::abs(y - g_drag.press.y) <= 1) return 0;
        g_drag.state = kFadeDragMoving;
        OpenUndo();
      }
      DragTo(ctx, x, y);
      return 0;
    case WM_RBUTTONUP: {
      if (g_drag.state != kFadeDragRightPressed) return 0;
      // The menu is of the part under the pointer at the release, or of the
      // pressed one when the pointer left it.
      QZEVENT* event = g_drag.event;
      int part = TrackView_HitFadeHandle(ctx, event, g_drag.row, x, y);
      if (part == kFadePartNone) part = g_drag.part;
      // The drag ends before the menu opens, because the menu runs its own message loop and needs
      // the mouse. That is why the event was copied and the part worked out first.
      Finish(ctx);
      TrackView_ShowFadeCurveMenu(ctx, ctx->window, POINT{x, y}, event, part);
      return 0;
    }
    case WM_LBUTTONUP:
      if (g_drag.state == kFadeDragRightPressed) return 0;
      // Still being in the pressed state means that the pointer never really moved. A click on a
      // handle or on the gain line does nothing.
      if (g_drag.state == kFadeDragPressed && EdgePart(g_drag.part)) ClickOnEdge(ctx);
      if (g_drag.undoOpen) UndoEnd(Event_GetProject(g_drag.event), FALSE);
      Finish(ctx);
      return 0;
    case WM_CANCELMODE:
      if (g_drag.undoOpen) {
        // The events are put back while the step is still open, and the step is then ended as
        // cancelled.
        RestoreSaved();
        UndoEnd(Event_GetProject(g_drag.event), TRUE);
      }
      Finish(ctx);
      if (ctx->window) InvalidateRect(ctx->window, nullptr, FALSE);
      return 0;
    default:
      return 0;
  }
}

int32_t TrackView_FadeDragState() { return g_drag.state; }

LRESULT FadeDrag_EventBoxItemRect(TrackViewContext* ctx, RECT* rect) {
  if (!ctx || !rect || rect->left < kEventBoxItemBase) return 0;
  int row = -1;
  // The item number comes in through rect->left, and the answer overwrites it: 0x20003 asks for
  // index 3.
  const QZEVENT* event = PaneItem_EventAt(ctx->project, rect->left - kEventBoxItemBase, &row);
  EventViewState view{};
  if (!event || !LayOut(ctx, event, row, &view)) return 0;
  // From the event's start to its end (either may lie off the strip), its
  // rows as the handles lie in them.
  *rect = RECT{view.startX, view.visible.top, view.endX, view.visible.bottom};
  return 1;
}
