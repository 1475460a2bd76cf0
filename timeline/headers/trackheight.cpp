#include "timeline/headers/trackheight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr uint32_t kTrackHeightRangeRecount = 4;  // the vertical range counts the rows again
constexpr uint32_t kMinimized = kTrackFlagMinimized;
constexpr uint32_t kBothMinimized = kTrackFlagMinimized | kTrackFlagMinimizedSaved;
constexpr int kLayerFontSize = 110;
constexpr int kLayerFontPad = 6;
// The project change bit of row heights.
constexpr uint32_t kTrackHeightChangeRowHeights = 0x1000000;

int TrackHeightCount(const TrackViewContext* ctx) { return TrackView_TrackCount(ctx); }
QZPROJECT* ProjectOf(const TrackViewContext* ctx) { return ctx ? ctx->project : nullptr; }

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

TrackListState* State(const TrackViewContext* ctx) { return TrackList_GetState(ctx); }

// A hidden track (flag 0x4) and a member of a collapsed group take no row,
// whatever state the others' rows are in.
bool TakesNoRow(const TrackViewContext* ctx, int index) {
  const QZTRACK* track = TrackView_TrackAt(ctx, index);
  return !track || (track->flags & QZTRACK_F_UNNUMBERED) || TrackGroup_IsCollapsedMember(ctx->project, index);
}

bool Maximized(const TrackViewContext* ctx) {
  const TrackListState* state = State(ctx);
  return state && (state->flags & kListTrackMaximized);
}

void SetMaximized(TrackViewContext* ctx, bool on) {
  if (TrackListState* state = State(ctx))
    state->flags = on ? state->flags | kListTrackMaximized : state->flags & ~kListTrackMaximized;
}

int32_t DefaultHeight(const QZTRACK* track) {
  return track->type == QZTRACK_VIDEO ? g_appPrefs.defaultVideoTrackHeight : g_appPrefs.defaultAudioTrackHeight;
}

// Lays the strip out again after a height change.
void TrackHeightRelayout(TrackViewContext* ctx) {
  if (TrackListState* state = State(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  if (QZPROJECT* project = ProjectOf(ctx)) Project_SetChanged(project, kTrackHeightChangeRowHeights);
  // The vertical range is applied again so the scroll bar takes the new total.
  TrackView_SetVerticalRange(ctx, ctx->verticalPosition, ctx->verticalExtent, kTrackHeightRangeRecount);
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

void RowUnits(const TrackViewContext* ctx, int index, int32_t* units, int32_t* headerUnits) {
  *headerUnits = 0;
  if (index < 0 || index >= TrackHeightCount(ctx)) {
    *units = kRowUnits;
    return;
  }
  auto toUnits = [](int32_t stored) {
    return static_cast<int32_t>((static_cast<int64_t>(stored) * kRowUnits + kReferenceRowHeight / 2) /
                                kReferenceRowHeight);
  };
  if (Maximized(ctx)) {
    // One track fills the view: every shown row is the visible height.
    *units = TakesNoRow(ctx, index) ? 0 : std::max(ctx->verticalExtent, 1);
    return;
  }
  *units = toUnits(TrackView_TrackRowHeight(index, ctx));
  if (TrackGroup_IsHeader(ctx->project, index)) *headerUnits = toUnits(TrackHeight_GroupHeaderHeight(ctx));
}

// The height the reference of a step takes for one track.
int32_t ReferenceHeight(const TrackViewContext* ctx, QZTRACK* track, int32_t visible) {
  if (Maximized(ctx)) return visible;
  if (track->flags & kMinimized) return kTrackMinRowHeight;
  if (Track_IsLayersExpanded(track)) {
    int offset = 0, height = 0;
    Track_SplitRowHeight(track, track->height, kLaneUpper, &offset, &height);
    return height;
  }
  return track->height;
}

}  // namespace

int32_t TrackView_NextHeightStep(int32_t visible, int mode, int32_t current) {
  // The candidates, largest first: H, 3H/4, then H/k for every k < H/64,
  // then steps of 32 or 16 and at last of 8 down to the least height.
  std::vector<int32_t> steps;
  const int32_t h = std::max(visible, 0);
  steps.push_back(h);
  steps.push_back(3 * h / 4);
  for (int32_t k = 2; k < h / 64; ++k) steps.push_back(h / k);
  const int32_t last = steps.back();
  int32_t next = last - 16 > 64 ? (last - 16) / 32 * 32 : std::max(last - 8, 0) / 16 * 16;
  while (next > kTrackMinRowHeight) {
    if (next < last) steps.push_back(next);
    next -= next > 64 ? 16 : 8;
  }
  if (mode == kHeightStepCount) return static_cast<int32_t>(steps.size());
  if (mode == kHeightStepSmaller) {
    for (int32_t s : steps)
      if (s < current) return s;
    return steps.back() < current ? steps.back() : std::min(current, kTrackMinRowHeight);
  }
  int32_t larger = h;
  for (int32_t s : steps)
    if (s > current) larger = std::min(larger, s);
  return larger;
}

int32_t TrackHeight_ToScreen(const TrackViewContext* ctx, int32_t stored) {
  if (!ctx || ctx->verticalExtent <= 0) return stored;
  return RoundHalfAway(static_cast<double>(stored) * kRowUnits * ctx->height /
                       (static_cast<double>(kReferenceRowHeight) * ctx->verticalExtent));
}

int32_t TrackHeight_FromScreen(const TrackViewContext* ctx, int32_t pixels) {
  if (!ctx || ctx->height <= 0) return pixels;
  return RoundHalfAway(static_cast<double>(pixels) * kReferenceRowHeight * ctx->verticalExtent /
                       (static_cast<double>(kRowUnits) * ctx->height));
}

int32_t TrackHeight_VisibleHeight(const TrackViewContext* ctx) {
  if (!ctx) return 0;
  return RoundHalfAway(static_cast<double>(ctx->verticalExtent) * kReferenceRowHeight / kRowUnits);
}

int32_t TrackHeight_GroupHeaderHeight(const TrackViewContext* ctx) {
  const TrackListState* state = State(ctx);
  return state ? state->metrics.groupHeaderHeight : kTrackMinRowHeight;
}

int32_t TrackView_TrackRowHeight(int index, const TrackViewContext* ctx) {
  if (TakesNoRow(ctx, index)) return 0;
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  const QZPROJECT* project = ctx->project;
  if (Maximized(ctx)) return TrackHeight_VisibleHeight(ctx);
  const bool header = TrackGroup_IsHeader(project, index);
  const int32_t groupRow = header ? TrackHeight_GroupHeaderHeight(ctx) : 0;
  if (header && Track_IsHiddenByGroup(track)) return groupRow;
  if (track->flags & kMinimized) return kTrackMinRowHeight + groupRow;
  return std::clamp(track->height, kTrackMinRowHeight, kTrackMaxRowHeight) + groupRow;
}

int32_t TrackView_GetTrackRowHeight(const TrackViewContext* ctx, const QZTRACK* track) {
  if (!ctx || !track) return 0;
  const int index = Project_FindTrackIndex(ctx->project, track);
  return index >= 0 ? TrackView_TrackRowHeight(index, ctx) : 0;
}

void TrackView_SetTrackHeight(TrackViewContext* ctx, QZTRACK* track, int32_t height) {
  if (!ctx || !track) return;
  if (track->type == QZTRACK_VIDEO && Track_IsLayersExpanded(track)) {
    // The stored height of a track shown in its layers is the row whose
    // split gives each layer the wanted height.
    const int32_t font = QzGetUIFontTextHeight(kLayerFontSize, L"Ag");
    int32_t stored = 2 * height + (font > 0 ? font : 13) + kLayerFontPad;
    for (int guard = 0; guard < 64; ++guard) {
      int offset = 0, lane = 0;
      Track_SplitRowHeight(track, stored, kLaneUpper, &offset, &lane);
      if (lane == height) break;
      stored += lane < height ? 1 : -1;
    }
    height = stored;
  }
  track->height = std::clamp(height, kTrackMinRowHeight, kTrackMaxRowHeight);
  TrackHeightRelayout(ctx);
}

void TrackView_SetTrackRowHeight(TrackViewContext* ctx, QZTRACK* track, int32_t pixels, int32_t height, BOOL keep) {
  if (!ctx || !track) return;
  const int index = Project_FindTrackIndex(ctx->project, track);
  if (height == -1) height = TrackHeight_FromScreen(ctx, pixels);
  const int32_t groupRow = TrackGroup_IsHeader(ctx->project, index) ? TrackHeight_GroupHeaderHeight(ctx) : 0;
  const bool collapsed = groupRow > 0 && Track_IsHiddenByGroup(track);
  int32_t limit = kTrackMinRowHeight;
  if (groupRow > 0 && !collapsed) {
    limit = groupRow + kTrackMinRowHeight;
  } else if (collapsed) {
    limit = groupRow;
  }
  const int32_t row = std::clamp(height, limit, kTrackMaxRowHeight);
  const int32_t before = TrackView_TrackRowHeight(index, ctx);
  if (keep && row == before && !(track->flags & kMinimized)) return;
  if (!collapsed) {
    track->height = row - groupRow;
    track->flags &= ~kBothMinimized;
  }
  SetMaximized(ctx, false);
  TrackHeightRelayout(ctx);
}

void TrackView_SetAllTracksMinimized(TrackViewContext* ctx, BOOL toggle) {
  TrackListState* state = State(ctx);
  if (!ctx || !state) return;
  bool minimize = false;
  if (toggle) minimize = !(state->flags & kListAllMinimized) || Maximized(ctx);
  state->flags = minimize ? state->flags | kListAllMinimized : state->flags & ~kListAllMinimized;
  for (int i = 0; i < TrackHeightCount(ctx); ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (!toggle) {
      track->flags &= ~kBothMinimized;
      track->height = kTrackRestoredHeight;
    } else if (minimize) {
      // The track's own state is kept to return to.
      track->flags = (track->flags & ~kTrackFlagMinimizedSaved) |
                     ((track->flags & kMinimized) ? kTrackFlagMinimizedSaved : 0) | kMinimized;
    } else {
      track->flags = (track->flags & ~kMinimized) | ((track->flags & kTrackFlagMinimizedSaved) ? kMinimized : 0);
    }
  }
  SetMaximized(ctx, false);
  TrackHeightRelayout(ctx);
}

bool TrackView_AreAllTracksMinimized(const TrackViewContext* ctx) {
  const TrackListState* state = State(ctx);
  return state && (state->flags & kListAllMinimized) && !Maximized(ctx);
}

bool TrackView_IsTrackMaximized(const TrackViewContext* ctx) { return Maximized(ctx); }

void TrackHeight_SetMaximized(TrackViewContext* ctx, bool on) { SetMaximized(ctx, on); }

void TrackView_ChangeTrackHeight(TrackViewContext* ctx, int delta, BOOL exact) {
  if (!ctx || TrackHeightCount(ctx) == 0) return;
  const int32_t visible = TrackHeight_VisibleHeight(ctx);
  // The reference: the average height of the rows in view.
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  int64_t sum = 0;
  int counted = 0;
  int firstShown = -1;
  for (int i = 0; i < TrackHeightCount(ctx); ++i) {
    if (TakesNoRow(ctx, i)) continue;
    TrackRowLayout row{};
    if (!TrackView_LayoutTrackRow(ctx, i, &row)) continue;
    if (row.row.bottom <= area.rect.top || row.row.top >= area.rect.top + area.height) continue;
    if (firstShown < 0) firstShown = i;
    sum += ReferenceHeight(ctx, TrackView_TrackAt(ctx, i), visible);
    ++counted;
  }
  const int32_t b = counted ? static_cast<int32_t>(sum / counted)
                            : ReferenceHeight(ctx, TrackView_TrackAt(ctx, 0), visible);
  int32_t height = 0;
  if (delta < 0) {
    height = exact ? b - 1 : TrackView_NextHeightStep(visible, kHeightStepSmaller, b);
    if (height <= kTrackMinRowHeight) {
      for (int i = 0; i < TrackHeightCount(ctx); ++i) TrackView_TrackAt(ctx, i)->flags |= kBothMinimized;
      SetMaximized(ctx, false);
      TrackHeightRelayout(ctx);
      return;
    }
  } else if (delta > 0) {
    height = exact ? b + 1 : TrackView_NextHeightStep(visible, kHeightStepLarger, b);
    if (height >= visible) {
      SetMaximized(ctx, true);
      TrackHeightRelayout(ctx);
      if (firstShown >= 0) TrackList_ScrollTrackIntoView(ctx, firstShown);
      return;
    }
  }
  SetMaximized(ctx, false);
  for (int i = 0; i < TrackHeightCount(ctx); ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    track->height = std::clamp(delta == 0 ? DefaultHeight(track) : height, kTrackMinRowHeight, kTrackMaxRowHeight);
    track->flags &= ~kBothMinimized;
  }
  if (firstShown >= 0 && TrackView_TrackRowHeight(firstShown, ctx) >= visible) SetMaximized(ctx, true);
  TrackHeightRelayout(ctx);
}

void TrackView_ToggleTrackMinimized(TrackViewContext* ctx, int index) {
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (!track) return;
  if (Maximized(ctx)) {
    SetMaximized(ctx, false);
    track->flags |= kMinimized;
  } else {
    track->flags ^= kMinimized;
  }
  track->flags &= ~kTrackFlagMinimizedSaved;
  TrackHeightRelayout(ctx);
  TrackList_ScrollTrackIntoView(ctx, index);
}

void TrackView_ToggleTrackMaximized(TrackViewContext* ctx, int index) {
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (!track) return;
  if (Maximized(ctx)) {
    SetMaximized(ctx, false);
    track->flags &= ~kBothMinimized;
    TrackHeightRelayout(ctx);
    TrackList_ScrollTrackIntoView(ctx, index);
    return;
  }
  SetMaximized(ctx, true);
  TrackHeightRelayout(ctx);
  // The track's row starts at the top of the view.
  const int64_t top = TrackView_RowTopUnits(ctx, index);
  TrackView_SetVerticalRange(ctx, static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX)), ctx->verticalExtent, 0);
  TrackHeightRelayout(ctx);
}

void TrackHeight_InstallRows(TrackViewContext* ctx, bool install) {
  if (ctx) ctx->rowUnitsOf = install ? RowUnits : nullptr;
}
