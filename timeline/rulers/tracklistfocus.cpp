#include "timeline/rulers/tracklistfocus.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/rulers/tracklist.h"
#include "timeline/view/trackrowlayout.h"
#include "timeline/view/trackviewcaret.h"
#include "timeline/view/trackviewpaint.h"
#include "timeline/view/trackviewrange.h"

namespace {

// Key commands of the track list's key tables.
enum : UINT {
  kKeyFirstDigit = 30174,  // '0' ... '9' through 30183
  kKeyUp = 30184, kKeyUpExtend = 30185, kKeyDown = 30186, kKeyDownExtend = 30187,
  kKeyHome = 30188, kKeyHomeExtend = 30189, kKeyEnd = 30190, kKeyEndExtend = 30191,
  kKeyPageUp = 30192, kKeyPageUpExtend = 30193, kKeyPageDown = 30194, kKeyPageDownExtend = 30195,
};

constexpr int kFocusNone = -1;

bool Hidden(const TrackViewContext* ctx, int index) { return TrackGroup_IsCollapsedMember(ctx->project, index); }

bool SetSelected(QZTRACK* track, bool on) {
  const uint32_t before = track->flags;
  track->flags = on ? before | QZTRACK_F_SELECTED : before & ~QZTRACK_F_SELECTED;
  return track->flags != before;
}

// A group stays selected as a whole only while every track of it is selected.
void KeepGroupSelection(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (Track_IsGroupSelected(track) && !(track->flags & QZTRACK_F_SELECTED)) {
      if (TrackGroup_IsInGroup(project, i)) TrackGroup_SetGroupSelected(project, i, false, true);
      else track->flags &= ~kTrackFlagGroupSelected;
    }
  }
}

void SelectionChanged(TrackViewContext* ctx) {
  KeepGroupSelection(ctx);
  RefreshFlags_Or(0, kRefreshTrackSelection);
  TrackView_Invalidate(ctx, kBandTrackList);
  TrackView_InvalidateEventArea(ctx);
}

void MoveFocusTo(TrackViewContext* ctx, int index) {
  if (index == ctx->focusTrack) return;
  const bool caret = ctx->caretCreated != 0;
  if (caret) {
    TrackView_StopCaretBlink(ctx);
    TrackView_DestroyCaret(ctx);
  }
  ctx->focusTrack = index;
  if (caret) {
    TrackView_CreateCaret(ctx);
    TrackView_StartCaretBlink(ctx);
  }
  RefreshFlags_Or(0, kRefreshFocusChanged);
  TrackView_Invalidate(ctx, kBandTrackList);
}

int RowsPerPage(TrackViewContext* ctx) {
  const int row = TrackView_RowPixelHeight(ctx);
  return std::max(1, row > 0 ? ctx->height / row : 1);
}

}  // namespace

int TrackList_SelectedCount(const TrackViewContext* ctx) {
  int n = 0;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i)->flags & QZTRACK_F_SELECTED) ++n;
  return n;
}

void TrackView_DeselectAllTracks(TrackViewContext* ctx) {
  bool changed = false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), false);
  if (changed) SelectionChanged(ctx);
}

void TrackList_SelectRange(TrackViewContext* ctx, int start, int end, BOOL clearOthers, BOOL select) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return;
  if (start > end) std::swap(start, end);
  start = std::clamp(start, 0, count - 1);
  end = std::clamp(end, 0, count - 1);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (i >= start && i <= end) changed |= SetSelected(track, select != FALSE);
    else if (clearOthers) changed |= SetSelected(track, false);
  }
  if (TrackListState* state = TrackList_GetState(ctx)) state->anchorTrack = start;
  if (changed) SelectionChanged(ctx);
}

void TrackList_SelectRangeFromAnchor(TrackViewContext* ctx, int index, BOOL additive) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return;
  index = std::min(index, count - 1);
  TrackListState* state = TrackList_GetState(ctx);
  const int anchor = state && state->anchorTrack >= 0 && state->anchorTrack < count ? state->anchorTrack : index;
  const int first = std::min(anchor, index), last = std::max(anchor, index);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (i >= first && i <= last) changed |= SetSelected(track, true);
    else if (!additive) changed |= SetSelected(track, false);
  }
  if (changed) SelectionChanged(ctx);
}

int TrackView_SetFocusTrack(TrackViewContext* ctx, int index, int mode, BOOL scroll) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) {
    ctx->focusTrack = kFocusNone;
    return 0;
  }
  index = std::clamp(index, 0, count - 1);
  TrackListState* state = TrackList_GetState(ctx);
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  switch (mode) {
    case kFocusSelectAlone:
    case kFocusKeepSelected:
      if (mode == kFocusSelectAlone || !(track->flags & QZTRACK_F_SELECTED)) {
        bool changed = false;
        for (int i = 0; i < count; ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), i == index);
        if (changed) SelectionChanged(ctx);
      }
      if (state) state->anchorTrack = index;
      break;
    case kFocusRange:
    case kFocusAddRange:
      TrackList_SelectRangeFromAnchor(ctx, index, mode == kFocusAddRange);
      break;
    case kFocusToggle:
      SetSelected(track, !(track->flags & QZTRACK_F_SELECTED));
      if (state) state->anchorTrack = index;
      SelectionChanged(ctx);
      break;
    default:
      break;
  }
  MoveFocusTo(ctx, index);
  if (scroll) TrackList_ScrollTrackIntoView(ctx, index);
  return 0;
}

void TrackList_MoveFocus(TrackViewContext* ctx, int delta, BOOL extend) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return;
  const int from = ctx->focusTrack < 0 ? (delta < 0 ? count : -1) : ctx->focusTrack;
  int target = std::clamp(from + delta, 0, count - 1);
  const int step = delta < 0 ? -1 : 1;
  while (target >= 0 && target < count && Hidden(ctx, target)) target += step;
  if (target < 0 || target >= count) return;
  TrackView_SetFocusTrack(ctx, target, extend ? kFocusRange : kFocusSelectAlone, TRUE);
}

int TrackList_OnKey(TrackViewContext* ctx, UINT key, BOOL extend) {
  const int count = TrackView_TrackCount(ctx);
  switch (key) {
    case VK_UP: case kKeyUp: case kKeyUpExtend:
      TrackList_MoveFocus(ctx, -1, extend || key == kKeyUpExtend);
      return 1;
    case VK_DOWN: case kKeyDown: case kKeyDownExtend:
      TrackList_MoveFocus(ctx, 1, extend || key == kKeyDownExtend);
      return 1;
    case VK_PRIOR: case kKeyPageUp: case kKeyPageUpExtend:
      TrackList_MoveFocus(ctx, -RowsPerPage(ctx), extend || key == kKeyPageUpExtend);
      return 1;
    case VK_NEXT: case kKeyPageDown: case kKeyPageDownExtend:
      TrackList_MoveFocus(ctx, RowsPerPage(ctx), extend || key == kKeyPageDownExtend);
      return 1;
    case VK_HOME: case kKeyHome: case kKeyHomeExtend:
      if (count) TrackView_SetFocusTrack(ctx, 0, extend || key == kKeyHomeExtend ? kFocusRange : kFocusSelectAlone, TRUE);
      return 1;
    case VK_END: case kKeyEnd: case kKeyEndExtend:
      if (count)
        TrackView_SetFocusTrack(ctx, count - 1, extend || key == kKeyEndExtend ? kFocusRange : kFocusSelectAlone, TRUE);
      return 1;
    default:
      break;
  }
  if ((key >= '0' && key <= '9') || (key >= kKeyFirstDigit && key <= kKeyFirstDigit + 9)) {
    const int digit = key >= kKeyFirstDigit ? static_cast<int>(key - kKeyFirstDigit) : static_cast<int>(key - '0');
    const int number = digit == 0 ? 10 : digit;
    if (count) TrackView_SetFocusTrack(ctx, number - 1, extend ? kFocusRange : kFocusSelectAlone, TRUE);
    return 1;
  }
  return 0;
}

void TrackList_SelectGroup(TrackViewContext* ctx, int index) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return;
  TrackList_SelectRange(ctx, first, TrackGroup_GetLastTrackIndex(project, index), TRUE, TRUE);
  TrackGroup_SetGroupSelected(project, first, true, false);
  TrackView_Invalidate(ctx, kBandTrackList);
}

void TrackList_OnGroupClick(TrackViewContext* ctx, int index, bool shift, bool ctrl) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return;
  const int last = TrackGroup_GetLastTrackIndex(project, index);
  bool allSelected = true;
  for (int i = first; i <= last; ++i) allSelected &= (TrackView_TrackAt(ctx, i)->flags & QZTRACK_F_SELECTED) != 0;
  const bool asGroup = Track_IsGroupSelected(TrackView_TrackAt(ctx, first));
  if (ctrl && !shift) {
    const bool remove = allSelected && asGroup;
    TrackList_SelectRange(ctx, first, last, FALSE, remove ? FALSE : TRUE);
    if (!remove) TrackGroup_SetGroupSelected(project, first, true, false);
  } else if (ctrl && shift) {
    TrackList_SelectRange(ctx, first, last, FALSE, TRUE);
    TrackGroup_SetGroupSelected(project, first, true, false);
  } else if (shift) {
    const int from = ctx->focusTrack >= 0 ? ctx->focusTrack : first;
    TrackList_SelectRange(ctx, std::min(from, first), std::max(from, last), TRUE, TRUE);
    TrackGroup_SetGroupSelected(project, first, true, false);
  } else {
    TrackList_SelectGroup(ctx, first);
  }
  MoveFocusTo(ctx, first);
  TrackView_Invalidate(ctx, kBandTrackList);
}

void TrackView_SelectAllTracks(TrackViewContext* ctx) {
  bool changed = false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), true);
  if (changed) SelectionChanged(ctx);
}

void TrackView_SelectOnlyTrack(TrackViewContext* ctx, int index) {
  bool changed = false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), i == index);
  if (changed) SelectionChanged(ctx);
}

int TrackView_ClampTrackIndex(TrackViewContext* ctx, int oldIndex, int newIndex) {
  const int count = TrackView_TrackCount(ctx);
  int index = newIndex < 0 ? 0 : newIndex;
  if (count == 0) index = newIndex < 0 ? 0 : kFocusNone;
  else index = std::min(index, count - 1);
  if (ctx && oldIndex == ctx->focusTrack) ctx->focusTrack = index;
  return index;
}
