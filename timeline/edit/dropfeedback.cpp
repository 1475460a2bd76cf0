#include "timeline/edit/dropfeedback.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/edit/droptop.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// A stacked outline keeps its offset only on an item at least this large
// both ways; smaller items get two outlines of the offset's size.
constexpr int kDropStackLeast = 2 * kDropStackOffset;
// The mark where a new track goes in between two rows: its height, and how
// far above the lower row's top it begins.
constexpr int kDropInsertMarkHeight = 4, kDropInsertMarkAbove = 2;

// The top and height of a row: a track's row as the strip lays it out, or a
// row past the last track (where a new track would go) at the default audio
// track height below it. False for a track whose row is not shown.
bool FeedbackRowSpan(TrackViewContext* ctx, int row, int* top, int* height) {
  const int count = TrackView_TrackCount(ctx);
  TrackRowLayout layout{};
  if (row >= 0 && row < count) {
    if (!TrackView_LayoutTrackRow(ctx, row, &layout) || layout.row.bottom <= layout.row.top) return false;
    *top = layout.row.top;
    *height = layout.row.bottom - layout.row.top;
    return true;
  }
  if (row < 0) return false;
  const int h = std::max(g_appPrefs.defaultAudioTrackHeight, 1);
  *height = h;
  if (count > 0 && TrackView_LayoutTrackRow(ctx, count - 1, &layout)) *top = layout.row.bottom + (row - count) * h;
  else *top = ctx->panes[kPaneEventArea]->rect.top + row * h;
  return true;
}

// The rectangle of an item on its row: its start and end across (rounded
// alike, so that items one after another share no column), inside the
// row's top and bottom; at least one pixel wide.
bool FeedbackItemRect(TrackViewContext* ctx, const DropItem& item, RECT* out) {
  int top = 0, height = 0;
  if (!FeedbackRowSpan(ctx, item.row, &top, &height)) return false;
  const int left = TrackView_TimeToX(ctx, item.start);
  const int right = std::max(TrackView_TimeToX(ctx, item.start + item.length), left + 1);
  if (item.insert) {
    // A track that goes in between others: a mark on the line between the rows.
    *out = RECT{left, top - kDropInsertMarkAbove, right, top - kDropInsertMarkAbove + kDropInsertMarkHeight};
    return true;
  }
  *out = RECT{left, top + kDropRowInsetTop, right, top + std::max(height - kDropRowInsetBottom, kDropRowInsetTop + 1)};
  return true;
}

int FeedbackTrackType(const DropItem& item) { return item.streamType == kMediaStreamVideo ? QZTRACK_VIDEO : QZTRACK_AUDIO; }

// Across tracks, the items planned on one new track show as one stacked
// outline as long as the longest of them.
void MergeNewTrackRowOutlines(TrackViewContext* ctx, DropPlan* plan) {
  const int count = TrackView_TrackCount(ctx);
  for (int i = 0; i < plan->count; ++i) {
    DropItem& first = plan->items[i];
    if (first.outline == kDropOutlineNone || first.row < count) continue;
    for (int j = i + 1; j < plan->count; ++j) {
      DropItem& other = plan->items[j];
      if (other.outline == kDropOutlineNone || other.row != first.row) continue;
      other.outline = kDropOutlineNone;
      first.outline = kDropOutlineStacked;
      first.outlineRect.right = std::max(first.outlineRect.right, other.outlineRect.right);
    }
  }
}

// As takes, the items of one kind become takes of one event: the first
// shows it as a stacked outline, the others none.
void OneTakeOutlinePerKind(DropPlan* plan) {
  bool shown[2] = {false, false};
  for (int i = 0; i < plan->count; ++i) {
    DropItem& item = plan->items[i];
    if (item.outline == kDropOutlineNone) continue;
    bool& kind = shown[FeedbackTrackType(item) == QZTRACK_VIDEO ? 1 : 0];
    item.outline = kind ? kDropOutlineNone : kDropOutlineStacked;
    kind = true;
  }
}

// Inverts a rectangle outline: four bars that share no pixel.
void InvertOutlineFrame(HDC dc, int left, int top, int width, int height, int thickness) {
  if (width <= 0 || height <= 0) return;
  const int t = std::max(1, std::min({thickness, width / 2, height / 2}));
  if (width <= 2 * t || height <= 2 * t) {
    PatBlt(dc, left, top, width, height, DSTINVERT);
    return;
  }
  PatBlt(dc, left, top, width, t, DSTINVERT);
  PatBlt(dc, left, top + height - t, width, t, DSTINVERT);
  PatBlt(dc, left, top + t, t, height - 2 * t, DSTINVERT);
  PatBlt(dc, left + width - t, top + t, t, height - 2 * t, DSTINVERT);
}

bool FeedbackViewMoved(const TrackViewContext* ctx, const DropPlan* plan) {
  return plan->shownStart != ctx->visibleStart || plan->shownDuration != ctx->visibleDuration ||
         plan->shownVertical != ctx->verticalPosition;
}

bool AnyOutlineShown(const DropPlan* plan) {
  for (int i = 0; i < plan->count; ++i)
    if (plan->items[i].outlineShown) return true;
  return false;
}

// The strip window's context clipped to the event area, or the strip's own
// paint context while it paints (released by the caller when `owned`).
HDC FeedbackDC(TrackViewContext* ctx, bool* owned) {
  *owned = false;
  if (ctx->paintDC) return ctx->paintDC;
  if (!ctx->window || !IsWindow(ctx->window)) return nullptr;
  HDC dc = GetDC(ctx->window);
  if (!dc) return nullptr;
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  *owned = true;
  return dc;
}

template <typename Draw>
void WithFeedbackDC(TrackViewContext* ctx, HDC given, Draw draw) {
  if (given) {
    draw(given);
    return;
  }
  bool owned = false;
  HDC dc = FeedbackDC(ctx, &owned);
  if (!dc) return;
  draw(dc);
  if (owned) ReleaseDC(ctx->window, dc);
}

}  // namespace

void DropOutline_Draw(HDC dc, const RECT& rect, int32_t kind) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (kind == kDropOutlineSolid) {
    InvertOutlineFrame(dc, rect.left, rect.top, width, height, kDropOutlineThickness);
  } else if (kind == kDropOutlineStacked) {
    const bool roomy = width >= kDropStackLeast && height >= kDropStackLeast;
    const int w = roomy ? width - kDropStackOffset : kDropStackOffset;
    const int h = roomy ? height - kDropStackOffset : kDropStackOffset;
    const int thickness = kDropOutlineThickness > w || kDropOutlineThickness > h ? 1 : kDropOutlineThickness;
    InvertOutlineFrame(dc, rect.left, rect.top, w, h, thickness);
    InvertOutlineFrame(dc, rect.left + kDropStackOffset, rect.top + kDropStackOffset, w, h, thickness);
  }
}

void DropPlan_LayoutFeedback(MainTimeline* timeline, DropPlan* plan) {
  if (!timeline || !plan) return;
  TrackViewContext* ctx = timeline->ctx;
  bool first = true;
  for (int i = 0; i < plan->count; ++i) {
    DropItem& item = plan->items[i];
    item.outline = kDropOutlineNone;
    item.outlineRect = RECT{};
    if (item.skipped || plan->dropKind == 0) continue;
    if (plan->dropKind == kDropKindAtTop) {
      // Above the tracks one outline along the area's top stands for all.
      if (first) {
        item.outlineRect = DropPlan_TopFeedbackRect(timeline, plan);
        item.outline = kDropOutlineSolid;
      }
      first = false;
      continue;
    }
    if (FeedbackItemRect(ctx, item, &item.outlineRect)) item.outline = kDropOutlineSolid;
  }
  if (plan->dropKind == kDropKindAtTop || plan->dropKind == 0) return;
  if (plan->layoutMode == kDropAcrossTracks) MergeNewTrackRowOutlines(ctx, plan);
  else if (plan->layoutMode == kDropAsTakes) OneTakeOutlinePerKind(plan);
}

void DropPlan_EraseFeedback(MainTimeline* timeline, DropPlan* plan, HDC dc) {
  if (!timeline || !plan || !AnyOutlineShown(plan)) return;
  TrackViewContext* ctx = timeline->ctx;
  if (FeedbackViewMoved(ctx, plan) && !dc) {
    // The pixels moved with the view: a repaint takes the old outlines away.
    MainTimeline_InvalidateEvents(ctx);
  } else {
    WithFeedbackDC(ctx, dc, [&](HDC target) {
      for (int i = 0; i < plan->count; ++i)
        if (plan->items[i].outlineShown) DropOutline_Draw(target, plan->items[i].outlineRect, plan->items[i].outline);
    });
  }
  for (int i = 0; i < plan->count; ++i) plan->items[i].outlineShown = 0;
}

void DropPlan_DrawFeedback(MainTimeline* timeline, DropPlan* plan, HDC dc) {
  if (!timeline || !plan) return;
  DropPlan_EraseFeedback(timeline, plan, dc);
  if (plan->feedbackHidden) return;
  TrackViewContext* ctx = timeline->ctx;
  WithFeedbackDC(ctx, dc, [&](HDC target) {
    for (int i = 0; i < plan->count; ++i) {
      DropItem& item = plan->items[i];
      if (item.outline == kDropOutlineNone) continue;
      DropOutline_Draw(target, item.outlineRect, item.outline);
      item.outlineShown = 1;
    }
  });
  plan->shownStart = ctx->visibleStart;
  plan->shownDuration = ctx->visibleDuration;
  plan->shownVertical = ctx->verticalPosition;
}

void DropPlan_RedrawFeedback(MainTimeline* timeline, const DropPlan* plan, HDC dc) {
  if (!timeline || !plan || !dc) return;
  for (int i = 0; i < plan->count; ++i)
    if (plan->items[i].outlineShown) DropOutline_Draw(dc, plan->items[i].outlineRect, plan->items[i].outline);
}
