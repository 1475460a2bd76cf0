/*
 * Turns the mouse messages of the event area into clicks, drags and menus, with ctx->dragMode as
 * the state that ties the handlers together. A press copies position, time, part, hit and
 * modifiers into timeline->press and picks a mode, often a pending one. Moves past a threshold
 * turn a pending mode into a real drag and then feed it; a release still pending counts as a
 * click. Releases and cancels end in Finish, which makes the mode idle again, and a left or right
 * press is ignored until then. The message entry at the bottom offers each message to the more
 * special handlers first.
 */
#include "timeline/edit/normaltool.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/track.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/fxwindows.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframerows.h"
#include "timeline/edit/cursorscrub.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/eventcontextmenu.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/splittrim.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/trimdrag.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The low 16 bits of ctx->hitCode hold the part; code that compares parts masks the hit code
// first.
constexpr uint32_t kNormalToolPartMask = 0xffff;
// Differs from kAutoScrollFlags by the bit 0x2 alone. Event moves pass this value, edge trims and
// range selection the other.
constexpr uint32_t kAutoScrollMoveFlags = 0x27;
constexpr uint32_t kAutoScrollFlags = 0x25;
// The deferred look of the pointer after a delayed click waits this long past the double-click time.
constexpr UINT kDelayedClickSlackMs = 10;

// GetKeyState answers for the message being handled, not for the keyboard at this instant. The
// high bit is "down"; the low bit is the toggle state and must not count.
bool NormalToolDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Parts that are empty space for the press: a new time selection or cursor move.
bool EmptyPart(uint32_t part) {
  // The edges of the time selection belong here because a drag from them goes through the
  // pending-empty mode too; OnMove then hands the part on to TrackView_BeginDragSelect.
  return part == kPartNoTrack || part == kPartTrackRow || part == kPartGroupHeader ||
         part == kPartSelectionStart || part == kPartSelectionEnd ||
         part == (kPartKeyframeRow | kLaneHitRow);  // an empty spot of a keyframe row
}

// Shift is read at the call, not taken from the press, so letting go of it between press and
// release changes the result.
int SnapState() { return NormalToolDown(VK_SHIFT) ? 0 : 1; }

// Either axis is enough, and the distance must be exceeded: with a threshold of 4, factor 1 starts
// at 5 pixels and factor 2 at 9. A threshold of 0 counts as 1, so a jitter of one pixel stays a
// click.
bool PastThreshold(const TrackViewContext* ctx, const EventPressState& press, int x, int y, int factor) {
  const int tx = std::max(ctx->dragThresholdX, 1) * factor;
  const int ty = std::max(ctx->dragThresholdY, 1) * factor;
  return std::abs(x - press.x) > tx || std::abs(y - press.y) > ty;
}

// The event left of the pressed one whose end reaches its start (the two
// share the edge a roll moves), or null.
QZEVENT* SharedEdgeBefore(QZEVENT* event) {
  // Of several events that reach the start, the one that starts last wins. For an event at 100
  // with neighbours 0-100, 40-120 and 10-90, the last falls short and 40-120 is chosen over 0-100.
  // Events with the same start as the pressed one are skipped.
  QZEVENT* best = nullptr;
  const tQZLIST* events = event->track ? event->track->events : nullptr;
  for (int i = 0; events && i < events->count; ++i) {
    QZEVENT* e = *QzList_Item<QZEVENT*>(events, i);
    if (e == event || e->start >= event->start) continue;
    if (e->start + e->length >= event->start && (!best || e->start > best->start)) best = e;
  }
  return best;
}

// The event right of the pressed one whose start its end reaches, or null.
QZEVENT* SharedEdgeAfter(QZEVENT* event) {
  // The end itself counts as reached, and the earliest start wins: for an event 100-150,
  // neighbours starting at 150 and 130 both qualify and 130 is taken, while one at 151 does not.
  QZEVENT* best = nullptr;
  const int64_t end = event->start + event->length;
  const tQZLIST* events = event->track ? event->track->events : nullptr;
  for (int i = 0; events && i < events->count; ++i) {
    QZEVENT* e = *QzList_Item<QZEVENT*>(events, i);
    if (e == event || e->start <= event->start || e->start > end) continue;
    if (!best || e->start < best->start) best = e;
  }
  return best;
}

// Either flag word can carry the lock, so both are merged before the test.
bool LockedEvent(const QZEVENT* e) { return ((e->flags | e->flags2) & QZEVENT_F_LOCKED) != 0; }

// The pointer may be left of or above the press, hence the min and max. The right and bottom of a
// RECT are exclusive, so the +1 keeps the pixel under the pointer inside and gives an unmoved band
// a size of 1 by 1.
void UpdateBand(MainTimeline* timeline, int x, int y) {
  timeline->band = RECT{std::min(timeline->press.x, x), std::min(timeline->press.y, y),
                        std::max(timeline->press.x, x) + 1, std::max(timeline->press.y, y) + 1};
}

// Used by the press, the moves, the auto-scroll ticks and the release, so the pointer can be far
// outside the pane. The time comes from an x held within the event area.
void RangeTo(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int cx = std::clamp<int>(x, area.rect.left, area.rect.left + area.width - 1);
  int row = TrackView_TrackIndexNearY(ctx, y);
  // The inner max keeps the upper bound at 0 when there are no tracks; std::clamp must not get an
  // upper bound below its lower one.
  row = std::clamp(row, 0, std::max(TrackView_TrackCount(ctx) - 1, 0));
  TrackView_SelectRange(ctx, row, TrackView_XToTime(ctx, cx));
  UpdateBand(timeline, cx, y);
  TrackView_Invalidate(ctx, 0);
}

void OnPress(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y) {
  // A second press in the middle of a gesture would overwrite the press data the running drag
  // still reads.
  if (ctx->dragMode != kModeIdle) return;
  TrackView_ClearKeyFocus(ctx);
  EventPressState& press = timeline->press;
  // Starts from a blank state so that the `right` mark of an earlier right press is gone; with it
  // set, the message entry would ignore the left button's release.
  press = EventPressState{};
  press.doubleClick = message == WM_LBUTTONDBLCLK;
  press.messageTime = static_cast<uint32_t>(GetMessageTime());
  press.x = x;
  press.y = y;
  press.time = TrackView_XToTime(ctx, x);
  press.rowUnits = TrackView_YToRowUnits(ctx, y);
  press.part = ctx->hitCode & kNormalToolPartMask;
  // The drag works on this copy, which the code below may redirect to another event without
  // touching timeline->hit.
  press.hit = timeline->hit;
  press.shift = NormalToolDown(VK_SHIFT);
  press.ctrl = NormalToolDown(VK_CONTROL);
  press.alt = NormalToolDown(VK_MENU);
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  // A single click soon after a double click, close to it, is a third click.
  bool thirdClick = false;
  // The time difference is unsigned, so it survives the wrap of the message clock: from 0xFFFFFFF0
  // to 0x64 is 0x74, or 116 ms.
  if (!press.doubleClick && timeline->lastDoubleClickValid) {
    const POINT& p = timeline->lastDoubleClickPoint;
    thirdClick = press.messageTime - timeline->lastDoubleClickMessageTime <= GetDoubleClickTime() &&
                 std::abs(x - p.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                 std::abs(y - p.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  }
  // A press that is no double click clears the mark, so only the first press after a double click
  // can be the third click.
  timeline->lastDoubleClickValid = press.doubleClick;
  if (press.doubleClick) {
    timeline->lastDoubleClickMessageTime = press.messageTime;
    timeline->lastDoubleClickPoint = POINT{x, y};
  }
  // The ends of a transition in the transition lane: a nested event's fade
  // edge is a fade drag; the end of a crossfade, with automatic crossfades,
  // the end trim of the earlier event.
  if (press.hit.event && press.part == kPartTransitionCrossfadeEnd) {
    // From here on the press names the partner and its right edge, so EdgeModeFor picks the end
    // modes. Index and event must change together, since OnClick toggles by index. Without a
    // partner the press stays as it was.
    if (QZEVENT* partner = TransitionLane_Partner(press.hit.track, press.hit.event, press.time)) {
      press.part = kPartEventRightEdge;
      press.hit.event = partner;
      press.hit.eventIndex = Track_IndexOfEvent(press.hit.track, partner);
    }
  } else if (press.hit.event && (press.part == kPartTransitionFadeInEdge || press.part == kPartTransitionFadeOutEdge)) {
    const int fade = press.part == kPartTransitionFadeInEdge ? kFadePartInEdge : kFadePartOutEdge;
    // A fade drag that starts leaves before the mode choice and SetCapture below; the message
    // entry routes the rest of the gesture to it by its own drag mode.
    if (TrackView_BeginFadeDrag(ctx, press.hit.event, press.hit.trackIndex, fade, message, x, y)) return;
  }
  const uint32_t part = press.part;
  // A press on a fade handle or the gain line belongs to the fade drag.
  if (press.hit.event && (part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge)) {
    // Edges are tested along with the body, so a handle lying over an edge wins against the edge
    // trim. A result of 0 means no handle is there and the press goes on.
    const int fade = TrackView_HitFadeHandle(ctx, press.hit.event, press.hit.trackIndex, x, y);
    if (fade != 0 && TrackView_BeginFadeDrag(ctx, press.hit.event, press.hit.trackIndex, fade, message, x, y)) return;
  }
  if (press.ctrl && press.shift && press.alt && press.hit.event) {
    // Split-trim: split here now, trim the side the pointer moves to.
    ctx->dragMode = SplitTrim_Begin(ctx, timeline) ? kModeSplitTrim : kModeConsumed;
    SetCapture(ctx->window);
    return;
  }
  // Ctrl on the cursor line, away from events: scrub from the line.
  if (press.ctrl && !press.shift && !press.alt && !press.hit.event && CursorScrub_OnLine(ctx, x)) {
    CursorScrub_Begin(ctx, timeline, x, y);
    SetCapture(ctx->window);
    return;
  }
  // Ctrl+Shift makes a press on an event count as one on empty space: a drag from there draws a
  // time selection instead of moving the event.
  if (!EmptyPart(part) && !(press.ctrl && press.shift)) {
    // The fallback for parts that match no branch below, such as one without an event: the button
    // is held until release, but nothing is dragged or clicked.
    ctx->dragMode = kModeConsumed;
    // Shift without Alt is left out here, so a double click with it still goes to the range
    // selection in the next branch.
    if (press.doubleClick && press.hit.track && (!press.shift || press.alt)) {
      TrackView_BeginDoubleClickSelection(ctx, 0, x);
    } else if (press.shift && !press.alt) {
      ctx->dragMode = kModeRangeSelect;
      // A negative anchor track means there is no anchor yet. Later Shift presses keep the one set
      // here, so each new range is measured from the same place.
      if (timeline->anchorTrack < 0) {
        timeline->anchorTrack = press.hit.trackIndex;
        timeline->anchorTime = press.time;
      }
      timeline->band = RECT{x, y, x + 1, y + 1};
      RangeTo(ctx, timeline, x, y);
    } else if (press.hit.event) {
      // An event already selected keeps the whole selection, so that all of it can be dragged;
      // OnClick narrows it if no drag follows. With Ctrl nothing changes yet, because the gesture
      // may become a toggle or a copy.
      if (!press.ctrl && !(press.hit.event->flags & kEventSelected)) {
        TrackView_SelectHitEvent(ctx, &press.hit, press.time);
        MainTimeline_InvalidateEvents(ctx);
      }
      ctx->dragMode = kModePendingEvent;
    }
  } else if (thirdClick || (press.doubleClick && press.ctrl)) {
    // The whole project becomes the time selection.
    ctx->dragMode = kModeConsumed;
    TrackView_SetCursorAndSelection(ctx, 0, ctx->project ? Project_GetLength(ctx->project) : 0, 0);
  } else if (press.doubleClick && press.hit.track) {
    TrackView_BeginDoubleClickSelection(ctx, 0, x);
  } else {
    // Undecided until the pointer moves far enough sideways for a time selection or the button
    // comes up as a click.
    ctx->dragMode = kModePendingEmpty;
  }
  SetCapture(ctx->window);
  if (!press.alt) TrackView_SnapTime(ctx, SnapState(), nullptr, press.time);
}

// Selects the pressed event alone before an edge or content drag.
void SelectOnly(TrackViewContext* ctx, MainTimeline* timeline, int64_t anchor) {
  TrackView_SelectHitEvent(ctx, &timeline->press.hit, anchor);
  MainTimeline_InvalidateEvents(ctx);
}

// The edge or content mode of a left drag by part and modifiers (0 for none).
int EdgeModeFor(const EventPressState& press) {
  // Ctrl with Alt must be tested before either key alone: on the left edge the pair rolls, and a
  // test of Ctrl first would return the stretch.
  const bool ctrl = press.ctrl, alt = press.alt, shift = press.shift;
  switch (press.part) {
    case kPartEventLeftEdge:
      if (ctrl && alt) return kModeRoll;
      if (ctrl) return kModeStretchStart;
      if (alt) return shift ? kModeSlipTrimEnd : kModeSlipTrimStart;
      return kModeTrimStart;
    case kPartEventRightEdge:
      if (ctrl && alt) return kModeRoll;
      if (ctrl) return kModeStretchEnd;
      if (alt) return kModeSlipTrimEnd;
      return kModeTrimEnd;
    case kPartEventBody:
    case kPartLockedEvent:
      // Only a first answer: StartDragFromPending passes a slide on to CtrlAltBodyMode, which may
      // turn it into a trim or a roll. The 0 of an unmodified body leaves the drag to the event
      // move.
      if (ctrl && alt) return kModeSlide;
      if (alt) return shift ? kModeSlipTrimEnd : kModeSlip;
      return 0;
    case kPartTransition:
    case kPartTransitionCut:
      return kModeRoll;
    default:
      return 0;
  }
}

// Ctrl+Alt on a body: over an overlap of two events the edge of the
// overlap's first event that lies in it is trimmed (its start where it
// fades in over the other event, its end where it ends inside it); over two
// events that do not overlap their shared edge rolls; elsewhere the event
// slides. The press then names the event the trim works on.
int CtrlAltBodyMode(EventPressState* press) {
  // A missing track, or a span without two events, leaves nothing to trim or roll against, so the
  // event slides.
  QZTRACK* track = press->hit.track;
  OverlapSpan span{};
  if (!track || !TrackOverlaps_Span(track, TrackOverlaps_IndexAt(track, press->time), &span) || !span.first ||
      !span.second)
    return kModeSlide;
  if (!OverlapSpan_IsOverlap(span)) return kModeRoll;
  // A third event lying over the overlap can be the one pressed; it slides, and the two others
  // stay as they are.
  if (span.first != press->hit.event && span.second != press->hit.event) return kModeSlide;
  // The trim may belong to the other event of the pair: with the span's second event pressed, the
  // drag still edits the first, so the press has to name that one before StartEdgeDrag reads it.
  press->hit.event = span.first;
  press->hit.eventIndex = Track_IndexOfEvent(track, span.first);
  return span.fadeOutSide ? kModeTrimEnd : kModeTrimStart;
}

bool GroupEditing() { return !g_appPrefs.editing.ignoreEventGrouping; }

// Shared by the pending event drag and the split-trim. The mode asked for can be replaced here, so
// callers look at ctx->dragMode afterwards to learn what really started.
void StartEdgeDrag(TrackViewContext* ctx, MainTimeline* timeline, int mode) {
  const EventPressState& press = timeline->press;
  QZEVENT* event = press.hit.event;
  QZEVENT* trimmed = event;
  QZEVENT* partner = nullptr;
  if (mode == kModeRoll) {
    // With A at 0-100 and B at 100-200, a roll from A's right edge passes B as the trimmed event
    // and A as its partner. If B is locked, A's end is trimmed alone.
    if (press.part == kPartEventRightEdge) {
      // The roll works on the next event's start; without one it is an end trim.
      QZEVENT* next = SharedEdgeAfter(event);
      if (next && !LockedEvent(next)) {
        trimmed = next;
        partner = event;
      } else {
        mode = kModeTrimEnd;
      }
    } else {
      partner = SharedEdgeBefore(event);
      // The same fallback on the other side: with no earlier event at the edge, or a locked one,
      // only the pressed event's start moves.
      if (!partner || LockedEvent(partner)) mode = kModeTrimStart;
    }
  }
  // The part is tested besides the mode because a roll or a slip-trim taken from the right edge
  // names no end by its mode here, yet its anchor belongs at the event's end.
  const bool atEnd = mode == kModeTrimEnd || mode == kModeStretchEnd || press.part == kPartEventRightEdge;
  SelectOnly(ctx, timeline, atEnd ? kAnchorEventEnd : kAnchorEventStart);
  // The mode is entered only after the trim has begun, so no tick or end call reaches a trim that
  // was refused.
  if (TrackView_BeginEdgeTrim(ctx, mode, trimmed, partner, GroupEditing() ? TRUE : FALSE)) ctx->dragMode = mode;
  else ctx->dragMode = kModeConsumed;
}

void StartDragFromPending(TrackViewContext* ctx, MainTimeline* timeline) {
  const EventPressState& press = timeline->press;
  QZEVENT* event = press.hit.event;
  const uint32_t part = press.part;
  // Set before any attempt: each path that starts nothing, such as a refused move, leaves the
  // gesture consumed and is not tried again on the next move.
  ctx->dragMode = kModeConsumed;
  if (!event) return;
  // Handled ahead of the modifier table, as a right press does not record modifiers and can only
  // become a move of the event body.
  if (press.right) {
    if (part == kPartEventBody &&
        TrackView_BeginCrossTrackMove(ctx, event, kMoveRightDrag, GroupEditing() ? TRUE : FALSE))
      ctx->dragMode = kModeMove;
    return;
  }
  int mode = EdgeModeFor(press);
  // This may change the event in the press, which leaves the local `event` behind. That does no
  // harm because the mode returned is not 0 and StartEdgeDrag reads the press anew.
  if (mode == kModeSlide) mode = CtrlAltBodyMode(&timeline->press);
  if (mode) {
    StartEdgeDrag(ctx, timeline, mode);
    return;
  }
  // Alt on a part without an edge mode must not fall through to a plain move.
  if (press.alt) return;
  // A locked event takes part only with Ctrl, where the drag makes a copy and the original stays
  // in place.
  if (part == kPartEventBody || (part == kPartLockedEvent && press.ctrl)) {
    if (press.ctrl) {
      // The press left the selection alone because of Ctrl, so the event under the pointer has to
      // join it before the copy begins.
      if (!(event->flags & kEventSelected)) TrackView_AddToSelection(ctx, event);
      if (TrackView_BeginCrossTrackMove(ctx, event, kMoveCopy, GroupEditing() ? TRUE : FALSE))
        ctx->dragMode = kModeMove;
      return;
    }
    if (!(event->flags & kEventSelected)) TrackView_SelectHitEvent(ctx, &press.hit, press.time);
    if (TrackView_BeginEventMove(ctx, event)) ctx->dragMode = kModeMove;
  }
}

void OnMove(TrackViewContext* ctx, MainTimeline* timeline, TrackViewPane* pane, int x, int y) {
  // Without capture no button gesture of this window is running, and the move is mere hovering.
  if (GetCapture() != ctx->window) return;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  switch (ctx->dragMode) {
    case kModePendingEvent:
      // A right drag needs twice the distance, so a right click with a little movement stays
      // pending and still opens the menu on release.
      if (!PastThreshold(ctx, timeline->press, x, y, timeline->press.right ? 2 : 1)) return;
      // The move that starts the drag is applied at once below; otherwise the event would lag
      // behind until the next mouse message.
      StartDragFromPending(ctx, timeline);
      if (ctx->dragMode == kModeMove) {
        TrackView_DragTick(ctx, x, y, NormalToolDown(VK_SHIFT));
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollMoveFlags);
      } else if (TrackView_IsEdgeTrimMode(ctx->dragMode)) {
        TrackView_EdgeTrimTick(ctx, x, NormalToolDown(VK_SHIFT));
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollFlags);
      }
      return;
    case kModeSplitTrim:
      if (!PastThreshold(ctx, timeline->press, x, y, 1)) return;
      // A direction of 0 means there is no side to trim, and the rest of the gesture does nothing.
      if (const int mode = SplitTrim_ChooseDirection(ctx, timeline, x)) StartEdgeDrag(ctx, timeline, mode);
      else ctx->dragMode = kModeConsumed;
      if (TrackView_IsEdgeTrimMode(ctx->dragMode)) {
        TrackView_EdgeTrimTick(ctx, x, NormalToolDown(VK_SHIFT));
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollFlags);
      }
      return;
    case kModeDoubleClickSelect:
      TrackView_ExtendDoubleClickSelection(ctx, x, FALSE);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      return;
    case kModeCursorScrub:
      CursorScrub_Step(ctx, timeline, x);
      return;
    case kModeRangeSelect:
      RangeTo(ctx, timeline, x, y);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollFlags);
      return;
    case kModeMove:
      TrackView_DragTick(ctx, x, y, NormalToolDown(VK_SHIFT));
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollMoveFlags);
      return;
    case kModePendingEmpty:
      // Only sideways travel counts, at twice the threshold: with 4 pixels and a press at x 100,
      // the selection starts at 91 or 109. A purely vertical move remains a click.
      if (std::abs(x - timeline->press.x) <= 2 * std::max(ctx->dragThresholdX, 1)) return;
      ctx->dragMode = kModeTimeSelect;
      // Starts from the pressed x, not the current one, so the distance spent on the threshold is
      // part of the selection.
      TrackView_BeginDragSelect(ctx, 0, timeline->press.x,
                                (timeline->press.part == kPartSelectionStart || timeline->press.part == kPartSelectionEnd)
                                    ? static_cast<int>(timeline->press.part)
                                    : 0);
      [[fallthrough]];
    case kModeTimeSelect:
      TrackView_DragSelectTo(ctx, x, y, 0);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      return;
    default:
      if (TrackView_IsEdgeTrimMode(ctx->dragMode)) {
        TrackView_EdgeTrimTick(ctx, x, NormalToolDown(VK_SHIFT));
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollFlags);
      }
      return;
  }
}

// A click on an event body lands on the event's snap point when it is
// within the snap tolerance, else on a media marker of its take near it.
bool ClickOnEventTarget(TrackViewContext* ctx, const EventPressState& press, int64_t* time) {
  const QZEVENT* event = press.hit.event;
  if (!event || press.part != kPartEventBody) return false;
  // With an event at 1000, a snap offset of 200 and a snap distance of 50, a press at 1230 lands
  // on 1200; one at 1260 is 60 away and is tried against the media markers.
  const int64_t snapPoint = event->start + event->snapOffset;
  if (std::llabs(press.time - snapPoint) <= TrackView_SnapDistance(ctx)) {
    *time = snapPoint;
    return true;
  }
  return TrackView_SnapToMediaMarkers(ctx, event, press.time, time);
}

// A press and release without a drag.
void OnClick(TrackViewContext* ctx, MainTimeline* timeline) {
  const EventPressState& press = timeline->press;
  const QZEVENT* event = press.hit.event;
  // Each of the three branches below has to give this a value: an edge gives its exact time, a
  // body its target, and the rest the snapped press time.
  int64_t time;
  if (event && press.part == kPartEventLeftEdge) time = event->start;
  else if (event && press.part == kPartEventRightEdge) time = event->start + event->length;
  else if (!ClickOnEventTarget(ctx, press, &time)) time = TrackView_SnapTime(ctx, SnapState(), nullptr, press.time);
  // A toggle ends here, so Ctrl-clicking events together leaves the cursor where it is.
  if (press.ctrl && !press.shift && event) {
    TrackView_ToggleEventSelection(ctx, press.hit.trackIndex, press.hit.eventIndex);
    MainTimeline_InvalidateEvents(ctx);
    return;
  }
  TrackView_SelectHitEvent(ctx, &press.hit, time);
  // Rounded only after the selection, which gets the exact time; the cursor gets the frame time.
  time = TrackView_QuantizeToFrame(ctx, time);
  // A double click that ends here leaves the cursor where its first click put it.
  if (!press.doubleClick) {
    if (press.shift) {
      // The length is signed: with the cursor at 500 and a click at 300 it is -200.
      TrackView_SetCursorAndSelection(ctx, ctx->cursor, time - ctx->cursor, kSelectExtend);
    } else {
      TrackView_MoveCursor(ctx, std::max<int64_t>(time, 0), press.part == kPartNoTrack ? uint32_t{kSelectJumpPlayback} : 0u);
    }
  }
  ctx->interaction |= kInteractHitStale;
  // With the delayed click, the pointer's look is found again once no second
  // click can follow: the edit cursor then takes a drag of its edges.
  const bool emptyOrBody = press.part == kPartNoTrack || press.part == kPartTrackRow || press.part == kPartEventBody ||
                           press.part == kPartLockedEvent;
  if (g_appPrefs.editing.delayedClick && ctx->window && !(press.doubleClick && emptyOrBody))
    SetTimer(ctx->window, kTimerDeferredCursor, GetDoubleClickTime() + kDelayedClickSlackMs, nullptr);
  MainTimeline_InvalidateEvents(ctx);
}

void Finish(TrackViewContext* ctx, MainTimeline* timeline) {
  // Idle comes before the release of capture, because ReleaseCapture sends WM_CAPTURECHANGED
  // before it returns, and a handler of that message should find no drag running.
  ctx->dragMode = kModeIdle;
  timeline->band = RECT{};
  if (GetCapture() == ctx->window) ReleaseCapture();
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

// Drags get one last tick at the release point before they end, since the button can come up away
// from the last move handled.
void OnRelease(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  switch (ctx->dragMode) {
    case kModePendingEvent:
    case kModePendingEmpty:
      OnClick(ctx, timeline);
      break;
    case kModeRangeSelect:
      RangeTo(ctx, timeline, x, y);
      TrackView_StopAutoScroll(ctx);
      break;
    case kModeMove:
      TrackView_DragTick(ctx, x, y, NormalToolDown(VK_SHIFT));
      TrackView_EndEventMove(ctx, FALSE);
      break;
    case kModeTimeSelect:
      TrackView_StopAutoScroll(ctx);
      TrackView_EndDragSelect(ctx, x, y);
      break;
    case kModeDoubleClickSelect:
      TrackView_StopAutoScroll(ctx);
      TrackView_ExtendDoubleClickSelection(ctx, x, TRUE);
      break;
    default:
      if (TrackView_IsEdgeTrimMode(ctx->dragMode)) {
        TrackView_EdgeTrimTick(ctx, x, NormalToolDown(VK_SHIFT));
        TrackView_EndEdgeTrim(ctx, FALSE);
      }
      break;
  }
  if (ctx->dragMode == kModeCursorScrub) CursorScrub_End(ctx, timeline);
  // Called whatever the mode is: once a direction was chosen, a split-trim runs under an ordinary
  // trim mode, so the mode no longer tells that a split came first.
  SplitTrim_End(ctx, timeline);
  Finish(ctx, timeline);
}

// Passes TRUE to the end calls where a release passes FALSE. The repaint at the end is immediate,
// as UpdateWindow does not wait for the next paint message.
void OnCancel(TrackViewContext* ctx, MainTimeline* timeline) {
  TrackView_StopAutoScroll(ctx);
  if (ctx->dragMode == kModeMove) TrackView_EndEventMove(ctx, TRUE);
  if (ctx->dragMode == kModeTimeSelect) TrackView_CancelDragSelect(ctx);
  if (TrackView_IsEdgeTrimMode(ctx->dragMode)) TrackView_EndEdgeTrim(ctx, TRUE);
  if (ctx->dragMode == kModeCursorScrub) CursorScrub_End(ctx, timeline);
  SplitTrim_Cancel(ctx, timeline);
  Finish(ctx, timeline);
  if (ctx->window) UpdateWindow(ctx->window);
}

void OnRightPress(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  // Testing the left button as well as the mode stops a right press from starting a second gesture
  // under a held left button.
  if (ctx->dragMode != kModeIdle || NormalToolDown(VK_LBUTTON)) return;
  if (TrackView_FadePress(ctx, &timeline->hit, ctx->hitCode & kNormalToolPartMask, WM_RBUTTONDOWN, x, y)) return;
  timeline->press = EventPressState{};
  timeline->press.x = x;
  timeline->press.y = y;
  timeline->press.time = TrackView_XToTime(ctx, x);
  timeline->press.part = ctx->hitCode & kNormalToolPartMask;
  timeline->press.hit = timeline->hit;
  timeline->press.right = 1;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  // The menu or drag that follows works on the selection, so an unselected event is selected
  // first; a selected one keeps the others with it.
  if (timeline->hit.event && !(timeline->hit.event->flags & kEventSelected)) {
    TrackView_SelectHitEvent(ctx, &timeline->hit, timeline->press.time);
    MainTimeline_InvalidateEvents(ctx);
  }
  // A press on an event body may become a right-button drag.
  ctx->dragMode = timeline->press.part == kPartEventBody && timeline->hit.event ? kModePendingEvent : kModeConsumed;
  SetCapture(ctx->window);
}

void OnRightRelease(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  if (ctx->dragMode == kModeMove) {
    ctx->lastDragX = x;
    ctx->lastDragY = y;
    TrackView_DragTick(ctx, x, y, NormalToolDown(VK_SHIFT));
    // Releases capture first: the drop menu takes the mouse. While it is up
    // the gesture counts as consumed, so no message ends the move twice.
    ctx->dragMode = kModeConsumed;
    if (GetCapture() == ctx->window) ReleaseCapture();
    TrackView_EndEventMove(ctx, FALSE);
    Finish(ctx, timeline);
    return;
  }
  // Drops a release that has no right press behind it, or that comes in the middle of another kind
  // of drag.
  if (ctx->dragMode != kModeConsumed && ctx->dragMode != kModePendingEvent) return;
  // The gesture must be over and the capture free before a menu opens, since a menu runs its own
  // message loop.
  Finish(ctx, timeline);
  // The FX button of an event carries the menu of the event's own chain: an
  // audio event's at the pointer, a video event's under the button's square
  // (bypass, enable or remove every effect, or the chooser in the video FX window).
  QZEVENT* event = timeline->hit.event;
  if ((ctx->hitCode & kNormalToolPartMask) == kPartFxButton && event && event->type == QZTRACK_AUDIO) {
    POINT screen{x, y};
    ClientToScreen(ctx->window, &screen);
    // E_NOTIMPL is the one result that goes on to the general menu below; other failures still
    // count as handled.
    if (FxView_ShowEventFxMenu(ctx->window, screen, event) != E_NOTIMPL) {
      MainTimeline_InvalidateEvents(ctx);
      return;
    }
  }
  RECT square{};
  if ((ctx->hitCode & kNormalToolPartMask) == kPartFxButton && event && event->type == QZTRACK_VIDEO &&
      EventButtons_Square(ctx, event, timeline->hit.trackIndex, kPartFxButton, &square)) {
    POINT screen{square.left, square.bottom};
    ClientToScreen(ctx->window, &screen);
    const VideoFxTarget target{kVideoFxEventChain, event, -1};  // at the event's current effect
    if (VideoFxChain_ShowContextMenu(ctx->window, screen, &target) != E_NOTIMPL) {
      MainTimeline_InvalidateEvents(ctx);
      return;
    }
  }
  TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
}

}  // namespace

LRESULT TrackView_NormalToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                    LPARAM point) {
  // Here `point` is the address of a RECT whose left field holds an item id on entry, so this must
  // come before the coordinates are unpacked. Ids from kEventBoxItemBase up are tested first, then
  // those from kSnapOffsetItemBase; the rest, and a null rectangle, go to the FX buttons.
  if (message == kMsgPaneItemRect) {
    RECT* item = reinterpret_cast<RECT*>(point);
    if (item && item->left >= kEventBoxItemBase) return FadeDrag_EventBoxItemRect(ctx, item);
    return item && item->left >= kSnapOffsetItemBase ? EventSnapOffset_ItemRect(ctx, item) : EventButtons_FxItemRect(ctx, item);
  }
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return DefWindowProcW(ctx->window, message, keys, point);
  // The order decides who owns a message: keyframe rows, envelope lines, a running fade drag, the
  // snap offset, the buttons, and only then the tool itself.
  if (KeyframeRows_OnMouse(ctx, message, keys, point)) return 0;
  if (TrackView_EnvelopeLineMessage(ctx, pane, message, keys, point)) return 0;
  const int x = GET_X_LPARAM(point);
  const int y = GET_Y_LPARAM(point);
  if (ctx->dragMode == kDragModeFade) return TrackView_FadeHandleMessage(ctx, message, keys, point);
  if (EventSnapOffset_TakesMessage(ctx, message, ctx->hitCode & kNormalToolPartMask, timeline->hit.event))
    return EventSnapOffset_OnMouse(ctx, timeline->hit.event, message, keys, x, y);
  if (EventButtons_TakesMessage(ctx, message, ctx->hitCode & kNormalToolPartMask))
    return EventButtons_OnMouse(ctx, timeline, message, x, y);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnPress(ctx, timeline, message, x, y);
      return 0;
    case WM_MOUSEMOVE:
      OnMove(ctx, timeline, pane, x, y);
      return 0;
    case kMsgAutoScrollTick:
      // Capture lost to another window means the gesture is no longer ours, so the scrolling must
      // stop too.
      if (GetCapture() != ctx->window) {
        TrackView_StopAutoScroll(ctx);
        return 0;
      }
      // Ticks of a move or trim pass TRUE where mouse moves pass the state of Shift, so while
      // scrolling they act as if Shift were held.
      if (ctx->dragMode == kModeMove) TrackView_DragTick(ctx, x, y, TRUE);
      else if (TrackView_IsEdgeTrimMode(ctx->dragMode)) TrackView_EdgeTrimTick(ctx, x, TRUE);
      else if (ctx->dragMode == kModeDoubleClickSelect) TrackView_ExtendDoubleClickSelection(ctx, x, FALSE);
      else if (ctx->dragMode == kModeRangeSelect) RangeTo(ctx, timeline, x, y);
      else if (ctx->dragMode == kModeTimeSelect) TrackView_DragSelectTo(ctx, x, y, 0);
      else TrackView_StopAutoScroll(ctx);
      return 0;
    case WM_LBUTTONUP:
      // The left button's release must not end a gesture that the right button began.
      if (ctx->dragMode != kModeIdle && !timeline->press.right) OnRelease(ctx, timeline, x, y);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      OnRightPress(ctx, timeline, x, y);
      return 0;
    case WM_RBUTTONUP:
      OnRightRelease(ctx, timeline, x, y);
      return 0;
    case WM_CANCELMODE:
      OnCancel(ctx, timeline);
      return 0;
    case WM_CONTEXTMENU:
      return TrackView_EventAreaContextMenu(ctx, pane);
    default:
      return 0;
  }
}
