/*
 * Moves, zooms and resizes the visible part of a track view, in time horizontally and in row units
 * vertically. Horizontal changes end in TrackView_SetVisibleRange, which clamps the request, lets
 * the host adjust it, stores it and derives the zoom level, time per pixel and repaint bands.
 * Vertical range changes pass through TrackView_SetVerticalRangeOrHost, to the host's hook or to
 * TrackView_SetVerticalRange. Timeline length and content extent live in the data of the two bar
 * panes and bound the clamping, so a new value is stored there before the range is set.
 */
#include "timeline/view/layout/trackviewrange.h"

#include "framework/appprefs.h"
#include "timeline/view/layout/trackrowlayout.h"

#include <algorithm>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "timeline/timelinelength.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

constexpr int kMaxRowLevelSteps = 0;
constexpr int32_t kTrackViewRangeRowBaseHeight = 21;
constexpr int32_t kMaxContentExtent = 0x70000000;
constexpr int32_t kFixedVerticalLimit = 24;
constexpr UINT kLengthAnimationMs = 50;
constexpr int kAnimationSteps = 5;

// These accessors dereference the pane with no test, so the panes must exist before they are used,
// and a null check on ctx has to come first.
TrackViewHorizontalData& Horizontal(TrackViewContext* ctx) { return ctx->panes[kPaneHorizontalBar]->data.horizontal; }
TrackViewVerticalData& Vertical(TrackViewContext* ctx) { return ctx->panes[kPaneVerticalBar]->data.vertical; }
TrackViewPane& EventArea(TrackViewContext* ctx) { return *ctx->panes[kPaneEventArea]; }

int32_t TrackCount(const TrackViewContext* ctx) {
  return ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
}

// Shifts the pixels already on screen and narrows *bands to what still needs painting. If it
// returns early, *bands keeps the caller's full set, so a move of less than a pixel, or of 90% of
// the width or more (720 of 800), is repainted normally.
void BlitScroll(TrackViewContext* ctx, int64_t oldStart, int64_t newStart, uint32_t* bands) {
  const TrackViewPane& area = EventArea(ctx);
  // Both starts are converted before subtracting, so successive shifts add up to the total shift
  // without accumulating rounding. dx is positive when the view moves to an earlier time and the
  // picture moves right.
  const int dx = TrackView_DurationToPixels(ctx, oldStart) - TrackView_DurationToPixels(ctx, newStart);
  if (dx == 0 || std::abs(dx) >= area.width * 9 / 10) return;
  RECT scroll = area.data.eventArea.scrollRect;
  // The same rectangle limits and clips the scroll, so pixels outside it stay put. SW_INVALIDATE
  // makes Windows mark the uncovered strip for painting, which is why the smaller band set is
  // enough.
  if (ctx->window) ScrollWindowEx(ctx->window, dx, 0, &scroll, &scroll, nullptr, nullptr, SW_INVALIDATE);
  *bands = kBandsRangeBlitted;
  TrackViewEventAreaData& data = ctx->panes[kPaneEventArea]->data.eventArea;
  // The mask wraps the phase into 0..4095 for negative shifts too: 0 with dx -10 becomes 4086.
  data.scrollPhase = (data.scrollPhase + dx) & 0xfff;
  // A negative playLineX is left alone. A line shifted out of the area gets -32767, so later
  // scrolls don't carry it back into view at a stale position.
  if (ctx->playLineX >= 0) {
    ctx->playLineX += dx;
    if (ctx->playLineX < area.rect.left || ctx->playLineX >= area.rect.right) ctx->playLineX = -32767;
  }
  ctx->selectionX += dx;
}

}  // namespace

// Clamps first, then updates the follow state, then asks the host, then stores. Callers may pass
// out-of-range values, but should read visibleStart and visibleDuration afterwards, since the
// result can differ from the request.
void TrackView_SetVisibleRange(TrackViewContext* ctx, int64_t start, int64_t duration, uint32_t flags) {
  if (!ctx) return;
  const int64_t length = Horizontal(ctx).timelineLength;
  if (start < 0) start = 0;
  if (duration < 0) duration = 0;
  if (length <= 0) {
    start = 0;
    duration = 0;
  } else {
    // The lower limit wins over the timeline length: a timeline shorter than the narrowest view
    // gets a duration beyond its end, and start then falls to 0.
    const int64_t narrowest = static_cast<int64_t>(ctx->width) * kUnitsPerPixelAtLevel0;
    if (duration < narrowest)
      duration = narrowest;
    else if (duration > length)
      duration = length;
    // With this flag at least a quarter of the view still covers the timeline. For length 1000 and
    // duration 400, a start of 950 becomes 900; without the flag the last start is 600.
    if (flags & kRangeMayRunPastEnd) {
      if (start + duration / 4 > length) start = std::max<int64_t>(0, length - duration / 4);
    } else if (start > length - duration) {
      start = std::max<int64_t>(0, length - duration);
    }
  }
  // Callers that pass kRangeKeepFollowing leave following on, and only a changed duration clears
  // kStateFollowScrolled. Any other range change suspends following, once, until the state bit is
  // cleared again.
  if (flags & kRangeKeepFollowing) {
    if (duration != ctx->visibleDuration) ctx->state &= ~kStateFollowScrolled;
  } else if (!(ctx->state & kStateFollowSuspended)) {
    ctx->state &= ~kStateFollowScrolled;
    ctx->state |= kStateFollowSuspended;
    if (!(ctx->state & kStateCaretShown) && ctx->focusPane == kPaneEventArea) TrackView_StartCaretBlink(ctx);
  }
  // Compared after clamping, so a request that clamps back to the current range also stops here,
  // without calling the host or repainting.
  if ((flags & kRangeCaretOnlyWhenSame) && start == ctx->visibleStart && duration == ctx->visibleDuration) {
    TrackView_StartCaretBlink(ctx);
    return;
  }
  // The host gets pointers and may rewrite both values. They are not clamped again, so the hook
  // has to keep them within the timeline.
  if (ctx->host && ctx->host->OnVisibleRangeChanging) ctx->host->OnVisibleRangeChanging(ctx, &start, &duration);
  // A zoom while the view widens to a grown timeline keeps the zoom: the
  // widening ends.
  if (!(flags & kRangeLengthAnimation) && duration != ctx->visibleDuration && Horizontal(ctx).lengthAnimating) {
    Horizontal(ctx).lengthAnimating = 0;
    if (ctx->window) KillTimer(ctx->window, kTimerLengthAnimation);
  }

  uint32_t bands = kBandsRangeChanged;
  const int64_t oldStart = ctx->visibleStart;
  // Pixels can be reused only at an unchanged scale, hence the equal durations, and only if old
  // and new ranges touch.
  if (!(ctx->state & kStateNoBlitScroll) && !(ctx->autoFlags & kAutoNoBlit) && g_appPrefs.useScrollWindowEx &&
      duration == ctx->visibleDuration && duration != 0 && std::abs(start - oldStart) <= duration)
    BlitScroll(ctx, oldStart, start, &bands);

  ctx->visibleStart = start;
  ctx->visibleDuration = duration;
  // Both levels are recomputed even if only one could have changed, because the limit depends on
  // the timeline length and TrackView_Zoom steps between 0 and that limit.
  Horizontal(ctx).zoomOutLimit = TrackView_ZoomLevelForDuration(ctx, length);
  Horizontal(ctx).zoomLevel = TrackView_ZoomLevelForDuration(ctx, duration);
  ctx->cacheDirty = 1;
  ctx->timePerPixel = static_cast<double>(duration) / std::max(ctx->width, 1);
  TrackView_StartCaretBlink(ctx);
  TrackView_Invalidate(ctx, bands);
}

// Keeps the current range where it can. A view that was empty, or longer than the old timeline, is
// reset to the whole new one, and length 0 empties it.
void TrackView_SetTimelineLength(TrackViewContext* ctx, int64_t length) {
  if (!ctx) return;
  length = std::clamp<int64_t>(length, 0, kMaxTrackViewLength);
  TrackViewHorizontalData& bar = Horizontal(ctx);
  const int64_t oldLength = bar.timelineLength;
  if (length == oldLength) return;
  int64_t start = ctx->visibleStart;
  int64_t duration = ctx->visibleDuration;
  if (length == 0) {
    start = 0;
    duration = 0;
  } else if (duration == 0 || duration > oldLength) {
    start = 0;
    duration = length;
  }
  // Only a view that showed exactly the whole old timeline widens with it, and not during playback
  // or a drag. Growing from 1000 to 2000 gives a step of 200, reaching the end after five ticks of
  // 50 ms.
  if (ctx->visibleDuration == oldLength && length > oldLength && !(ctx->state & kStatePlaying) && ctx->dragMode == 0 &&
      ctx->window) {
    bar.lengthAnimationStep = (length - duration) / kAnimationSteps;
    bar.lengthAnimating = 1;
    SetTimer(ctx->window, kTimerLengthAnimation, kLengthAnimationMs, nullptr);
  }
  // Must precede TrackView_SetVisibleRange, which clamps against this field.
  bar.timelineLength = length;
  // The cast selects the overload taking void*. Without it the call would resolve to this function
  // and return at once, as the length is already stored.
  TrackView_SetTimelineLength(static_cast<void*>(ctx), length);
  const uint32_t flags = (EventArea(ctx).flags & kPaneFlagRunPastEnd) ? (kRangeMayRunPastEnd | kRangeKeepFollowing)
                                                                      : kRangeKeepFollowing;
  TrackView_SetVisibleRange(ctx, start, duration, flags);
  // The cursor and selection stay inside the timeline.
  if (ctx->cursor > length || ctx->cursor + ctx->selectionLength > length)
    TrackView_SetCursorAndSelection(ctx, ctx->cursor, ctx->selectionLength, kSelectNoHistory);
}

// Widens the view by one step per timer tick and stops the timer on reaching the full length.
void TrackView_OnLengthAnimationTick(TrackViewContext* ctx) {
  TrackViewHorizontalData& bar = Horizontal(ctx);
  if (!bar.lengthAnimating) {
    // Ended by a zoom: a tick still queued changes nothing.
    if (ctx->window) KillTimer(ctx->window, kTimerLengthAnimation);
    return;
  }
  const int64_t length = bar.timelineLength;
  // If the timeline grew again meanwhile, the step rises to match: at 1200 of a new 4000 it
  // becomes 560. It never shrinks, so the view doesn't creep towards the end in ever smaller
  // steps. A step of 0, from growth under five units, jumps straight to the full length.
  bar.lengthAnimationStep = std::max(bar.lengthAnimationStep, (length - ctx->visibleDuration) / kAnimationSteps);
  int64_t next = std::max<int64_t>(ctx->visibleDuration + bar.lengthAnimationStep, ctx->width);
  if (next >= length || bar.lengthAnimationStep <= 0) {
    next = length;
    bar.lengthAnimating = 0;
    if (ctx->window) KillTimer(ctx->window, kTimerLengthAnimation);
  }
  // kRangeLengthAnimation keeps this change of duration from being taken for a zoom, which would
  // end the animation.
  TrackView_SetVisibleRange(ctx, ctx->visibleStart, next, kRangeKeepFollowing | kRangeLengthAnimation);
}

// Each argument is 0 for no change, one of the kZoom constants, or a relative amount. Positive
// amounts zoom out on both axes: horizontal level 0 is fully in, while vertical level 0 is fully
// out, hence the subtraction there. Returns 1 if either level changed.
int TrackView_Zoom(TrackViewContext* ctx, int horizontal, int vertical) {
  if (!ctx) return 0;
  int changed = 0;
  TrackViewHorizontalData& bar = Horizontal(ctx);
  if (horizontal != 0) {
    const int limit = bar.zoomOutLimit;
    int level;
    if (horizontal == kZoomFullyOut)
      level = limit;
    else if (horizontal == kZoomFullyIn)
      level = 0;
    else if (horizontal == kZoomDefault)
      level = std::min(g_appPrefs.defaultHorizontalZoom, limit);
    else
      level = static_cast<int>(std::clamp<int64_t>(int64_t(bar.zoomLevel) + horizontal, 0, std::max(limit, 0)));
    if (level != bar.zoomLevel) {
      changed = 1;
      // Zooms around the current time: centre 1000 with a duration of 400 starts at 800.
      const int64_t centre = TrackView_GetCurrentTime(ctx);
      const int64_t d = std::max<int64_t>(TrackView_ZoomDuration(ctx, level), EventArea(ctx).width);
      const int64_t start = std::clamp<int64_t>(centre - d / 2, 0, std::max<int64_t>(bar.timelineLength, 0));
      TrackView_SetVisibleRange(ctx, start, d, kRangeKeepFollowing);
    }
  }
  if (vertical != 0) {
    TrackViewVerticalData& bars = Vertical(ctx);
    const int limit = std::max(ctx->verticalLimit, 0);
    int level;
    if (vertical == kZoomFullyOut)
      level = 0;
    else if (vertical == kZoomFullyIn)
      level = limit;
    else if (vertical == kZoomDefault)
      level = bars.defaultZoom;
    else
      level = static_cast<int>(std::clamp<int64_t>(int64_t(bars.zoomLevel) - vertical, 0, limit));
    if (level != bars.zoomLevel) {
      changed = 1;
      bars.zoomLevel = level;
      // Fixed bars only change their level and repaint. Otherwise the level is turned into an
      // extent, and TrackView_SetVerticalRange derives the level again from it.
      if (ctx->panes[kPaneVerticalBar]->flags & kPaneFlagFixedVertical) {
        ctx->interaction |= kInteractHitStale;
        TrackView_InvalidatePaneRect(ctx, kPaneEventArea);
        TrackView_InvalidatePaneRect(ctx, kPaneBusRows);
        TrackView_InvalidatePaneRect(ctx, 9);
      } else {
        TrackView_SetVerticalRangeOrHost(ctx, ctx->verticalPosition, TrackView_ExtentForRowLevel(ctx, level), 5);
      }
    }
  }
  return changed;
}

int TrackView_ZoomToSelection(TrackViewContext* ctx) {
  if (!ctx || (ctx->panes[kPaneHorizontalBar]->flags & kPaneFlagNoHitTest)) return 0;
  int64_t start, length;
  TrackView_GetSelection(ctx, &start, &length);
  if (length == 0) return 0;
  const int32_t areaWidth = EventArea(ctx).width;
  // The duration spans ctx->width pixels, but the event area may be wider. Half the time shown by
  // the extra pixels goes before the selection: width 800, area 1000 and length 4000 start it 500
  // earlier.
  start = std::max<int64_t>(0, start - MulDiv64(areaWidth - ctx->width, length, std::max(ctx->width, 1)) / 2);
  if (start == ctx->visibleStart && length == ctx->visibleDuration) return 0;
  TrackView_SetVisibleRange(ctx, start, length, kRangeKeepFollowing);
  return 1;
}

// Returns 1 if either direction moved. The time scroll passes no kRangeKeepFollowing, so it
// suspends following.
int TrackView_ScrollBy(TrackViewContext* ctx, int64_t dt, int32_t dv) {
  if (!ctx) return 0;
  int moved = 0;
  if (dt != 0) {
    int64_t start = TrackView_SaturatingAdd(ctx->visibleStart, dt);
    if (start < 0) start = 0;
    uint32_t flags = 0;
    if (EventArea(ctx).flags & kPaneFlagRunPastEnd) {
      flags = kRangeMayRunPastEnd;
    } else {
      const int64_t last = Horizontal(ctx).timelineLength - ctx->visibleDuration;
      if (start > last) start = std::max<int64_t>(0, last);
    }
    if (start != ctx->visibleStart) {
      const int64_t before = ctx->visibleStart;
      TrackView_SetVisibleRange(ctx, start, ctx->visibleDuration, flags);
      // Compared with the stored value, since clamping or the host may have undone the move.
      moved |= ctx->visibleStart != before;
    }
  }
  if (dv != 0) {
    int64_t position = int64_t(ctx->verticalPosition) + dv;
    // The rows scroll until the last one reaches the bottom of the view.
    const int64_t last = int64_t(Vertical(ctx).contentExtent) - ctx->verticalExtent;
    position = std::clamp<int64_t>(position, 0, std::max<int64_t>(last, 0));
    if (position != ctx->verticalPosition) {
      TrackView_SetVerticalRangeOrHost(ctx, static_cast<int32_t>(position), ctx->verticalExtent, 0);
      moved = 1;
    }
  }
  return moved;
}

// kScrollKeepVisible is tested first and moves only when the cursor is outside the view. Other
// modes are bits: 1 puts the cursor at the left, 2 at the right, neither in the centre, and 4 adds
// a margin of a tenth of the view.
void TrackView_ScrollToCursor(TrackViewContext* ctx, int mode) {
  if (!ctx || ctx->visibleDuration == 0) return;
  const int64_t time = TrackView_GetCurrentTime(ctx);
  const int64_t start = ctx->visibleStart;
  const int64_t duration = ctx->visibleDuration;
  if (mode == kScrollKeepVisible) {
    if (start <= time && time <= start + duration - 1) return;
    const int64_t tenth = duration / 10;
    // With duration 1000, a cursor at 5000 beyond the view gives start 4100, leaving 100 to its
    // right; one before the view gets 100 to its left.
    const int64_t next = time > start ? time + tenth - duration : std::max<int64_t>(0, time - tenth);
    TrackView_SetVisibleRange(ctx, next, duration, kRangeCaretOnlyWhenSame);
    return;
  }
  const int64_t margin = (mode & 4) ? duration / 10 : 0;
  int64_t next;
  if (mode & 1)
    next = time - margin;
  else if (mode & 2)
    next = time + margin - duration;
  else
    next = time - duration / 2;
  if (next < 0) next = 0;
  TrackView_SetVisibleRange(ctx, next, duration, kRangeKeepFollowing | kRangeCaretOnlyWhenSame);
}

void TrackView_EnsureCursorVisible(TrackViewContext* ctx, int centre) {
  TrackView_ScrollToCursor(ctx, centre ? kScrollCentre : kScrollKeepVisible);
}

// Expects ctx->width and ctx->height to hold the new size already. An old size of 0 means there is
// nothing to scale from, so that direction's range stays.
void TrackView_ResizeRanges(TrackViewContext* ctx, int32_t oldWidth, int32_t oldHeight) {
  TrackViewHorizontalData& bar = Horizontal(ctx);
  if (oldWidth != 0 && oldWidth != ctx->width) {
    int64_t duration = ctx->visibleDuration;
    // Keeps the time per pixel: 4000 over 800 pixels becomes 5000 over 1000. A view of the whole
    // timeline keeps showing the whole timeline instead.
    if (duration != bar.timelineLength) duration = MulDiv64(duration, ctx->width, oldWidth);
    TrackView_SetVisibleRange(ctx, ctx->visibleStart, duration, kRangeKeepFollowing);
  }
  const TrackViewPane& verticalBar = *ctx->panes[kPaneVerticalBar];
  if (!(verticalBar.flags & kPaneFlagOwnVerticalResize) && oldHeight != 0 && oldHeight != ctx->height) {
    const bool fixed = verticalBar.flags & kPaneFlagFixedVertical;
    ctx->verticalLimit = fixed ? kFixedVerticalLimit : std::max(ctx->height - kTrackViewRangeRowBaseHeight, 0);
    int32_t position = ctx->verticalPosition;
    int32_t extent;
    if (ctx->state & kStateRowAlignedResize) {
      position = ctx->firstRow * ctx->height;
      extent = ctx->height;
    } else {
      extent = fixed ? ctx->height : TrackView_ExtentForRowLevel(ctx, Vertical(ctx).zoomLevel);
    }
    TrackView_SetVerticalRangeOrHost(ctx, position, extent, 5);
  }
  // Refreshed here as well, because either range call above may have been skipped or handed to the
  // host.
  ctx->timePerPixel = static_cast<double>(ctx->visibleDuration) / std::max(ctx->width, 1);
  ctx->verticalScale = static_cast<double>(ctx->verticalExtent) / std::max(ctx->height, 1);
}

void TrackView_SetVerticalRange(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags) {
  if (!ctx) return;
  position = std::max(position, 0);
  extent = std::max(extent, 0);
  TrackViewVerticalData& bars = Vertical(ctx);
  // Bit 4 asks for a new content extent. The requested extent is stored first because
  // TrackView_ComputeContentExtent reads it.
  if (flags & 4) {
    ctx->verticalExtent = extent;
    bars.contentExtent = TrackView_ComputeContentExtent(ctx);
  }
  const int32_t content = bars.contentExtent;
  if (content <= 0) {
    position = 0;
    extent = 0;
  } else {
    // The min keeps the lower bound from exceeding the upper one when the content is shorter than
    // the area. A position past the end is pulled back: content 3000, extent 1000 and position
    // 2500 give 2000.
    extent = std::clamp(extent, std::min(EventArea(ctx).height, content), content);
    if (int64_t(position) + extent > content) position = std::max(content - extent, 0);
  }
  const int32_t rowUnit = 512;
  ctx->firstRow = std::max(0, std::min(position / rowUnit, ctx->trackCount - extent / rowUnit + 1));
  ctx->rowUnit = rowUnit;
  // Fixed bars keep the level TrackView_Zoom set; for others it follows from the extent.
  if (!(ctx->panes[kPaneVerticalBar]->flags & kPaneFlagFixedVertical))
    bars.zoomLevel = TrackView_RowLevelForExtent(ctx, extent);
  ctx->verticalPosition = position;
  ctx->verticalExtent = extent;
  ctx->verticalScale = static_cast<double>(extent) / std::max(ctx->height, 1);
  ctx->cacheDirty = 1;
  if (!(flags & 4)) bars.contentExtent = std::max(TrackView_ComputeContentExtent(ctx), content);
  TrackView_StartCaretBlink(ctx);
  ctx->interaction |= kInteractHitStale;
  for (int pane : {kPaneEventArea, kPaneBusRows, 9, kPaneHorizontalBar, kPaneVerticalBar, kPaneBusVerticalBar,
                   kPaneTrackList})
    TrackView_InvalidatePaneRect(ctx, pane);
  if (ctx->trackListWindow) InvalidateRect(ctx->trackListWindow, nullptr, FALSE);
  (void)kMaxRowLevelSteps;
}

// An installed hook replaces the default entirely: nothing is stored here, so the hook must apply
// the range itself.
void TrackView_SetVerticalRangeOrHost(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags) {
  if (!ctx) return;
  position = std::max(position, 0);
  extent = std::max(extent, 0);
  if (ctx->host && ctx->host->SetVerticalRange)
    ctx->host->SetVerticalRange(ctx, position, extent, flags);
  else
    TrackView_SetVerticalRange(ctx, position, extent, flags);
}

// Stores a new content height and keeps the visible extent, moving the position up if the end
// would be passed: extent 2000, visible 1000 and position 1500 give 1000. Without a usable extent,
// one is derived from the default track height, starting at the top.
void TrackView_SetContentExtent(TrackViewContext* ctx, int32_t extent) {
  if (!ctx) return;
  extent = std::clamp(extent, 0, kMaxContentExtent);
  TrackViewVerticalData& bars = Vertical(ctx);
  if (extent == bars.contentExtent) return;
  int32_t position = ctx->verticalPosition;
  int32_t visible = ctx->verticalExtent;
  if (extent != 0) {
    if (visible != 0 && visible <= bars.contentExtent) {
      if (extent < visible + position) position = std::max(extent - visible, 0);
    } else {
      visible = MulDiv(ctx->height, g_appPrefs.defaultAudioTrackHeight, 512);
      position = 0;
    }
  }
  bars.contentExtent = extent;
  // Bit 4 is left out so that the extent just stored is used for clamping rather than recomputed
  // first.
  TrackView_SetVerticalRangeOrHost(ctx, position, visible, 1);
}

// Also refreshes ctx->trackCount, which the row arithmetic relies on. Rows of 512, 512 and 1024 in
// a view of 1500 give 2048 plus a margin of 1500, so 3548. Sums are 64-bit and capped at
// INT32_MAX.
int32_t TrackView_ComputeContentExtent(TrackViewContext* ctx) {
  ctx->trackCount = TrackCount(ctx);
  if (ctx->trackCount <= 0) return 0;
  if (ctx->rowUnitsOf) {
    // Rows of their own heights: their sum and a margin of twice the
    // tallest row, at most one view, below them.
    int64_t total = 0, tallest = 0;
    for (int i = 0; i < ctx->trackCount; ++i) {
      const int64_t units = TrackView_RowUnitsAt(ctx, i);
      total += units;
      tallest = std::max(tallest, units);
    }
    const int64_t margin = std::min<int64_t>(2 * tallest, ctx->verticalExtent);
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(total + margin, ctx->verticalExtent), INT32_MAX));
  }
  // Without individual row heights the stored extent is kept and only raised to cover the view.
  return std::max(Vertical(ctx).contentExtent, ctx->verticalExtent);
}
