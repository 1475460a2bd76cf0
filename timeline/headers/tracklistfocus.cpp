/*
 * Changes which tracks are selected and which one holds the focus. The selection loops gather what
 * SetSelected returns, so that SelectionChanged runs once after the last flag is set; it first
 * repairs the group marks and then asks for the refresh and repaint. The anchor kept in
 * TrackListState is the fixed end of range selections: single picks and TrackList_SelectRange move
 * it, TrackList_SelectRangeFromAnchor only reads it. In TrackView_SetFocusTrack the selection
 * changes first, then the focus, and the scrolling comes last.
 */
#include "timeline/headers/tracklistfocus.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr int kFocusNone = -1;

bool Hidden(const TrackViewContext* ctx, int index) { return TrackGroup_IsCollapsedMember(ctx->project, index); }

// Tells whether the flag really changed. Callers gather it with |=, which, unlike ||, still makes
// the call for each track after the first change.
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
      // Any member's index will do for a track in a group; a mark left on a track outside a group
      // is cleared on the track itself.
      if (TrackGroup_IsInGroup(project, i)) TrackGroup_SetGroupSelected(project, i, false, true);
      else track->flags &= ~kTrackFlagGroupSelected;
    }
  }
}

// Clears group marks that no longer hold, so a caller that marks a group must select its tracks
// first.
void SelectionChanged(TrackViewContext* ctx) {
  KeepGroupSelection(ctx);
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshTrackSelection);
  TrackView_Invalidate(ctx, kBandTrackList);
  TrackView_InvalidateEventArea(ctx);
}

// Stores the index as given, so callers pass one that is already inside the list. The selection is
// left alone.
void MoveFocusTo(TrackViewContext* ctx, int index) {
  // The bus rows let the focus go to the track, even to the one focused before.
  const bool fromBusRows = TrackList_BusAreaLoseFocus(ctx);
  if (index == ctx->focusTrack && !fromBusRows) return;
  // The old caret is taken down while focusTrack still names the old track, and a new one is made
  // after the change. Without a caret before, none appears.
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
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshFocusChanged);
  TrackView_Invalidate(ctx, kBandTrackList);
  // The event area's tool follows the focus (the envelope tool's points).
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  // Sent after focusTrack is set, so a handler that reads the context finds the same track as in
  // the index it is passed.
  if (area && area->handlers && area->handlers->OnNotify)
    area->handlers->OnNotify(ctx, area, kNotifyFocusTrackChanged, static_cast<WPARAM>(index), 0);
}

}  // namespace

int TrackList_SelectedCount(const TrackViewContext* ctx) {
  int n = 0;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i)->flags & QZTRACK_F_SELECTED) ++n;
  return n;
}

// Focus and anchor stay where they are, so a later range still starts at the old anchor.
void TrackView_DeselectAllTracks(TrackViewContext* ctx) {
  bool changed = false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), false);
  if (changed) SelectionChanged(ctx);
}

void TrackList_SelectRange(TrackViewContext* ctx, int start, int end, BOOL clearOthers, BOOL select) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return;
  // With 5 tracks, a start of 7 and an end of 3 become 3 to 4. A range wholly past the end still
  // takes the last track.
  if (start > end) std::swap(start, end);
  start = std::clamp(start, 0, count - 1);
  end = std::clamp(end, 0, count - 1);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (i >= start && i <= end) changed |= SetSelected(track, select != FALSE);
    else if (clearOthers) changed |= SetSelected(track, false);
  }
  // The anchor goes to the lower end even when the range is being unselected or no flag changes.
  if (TrackListState* state = TrackList_GetState(ctx)) state->anchorTrack = start;
  if (changed) SelectionChanged(ctx);
}

// Leaves the anchor in place, so repeated calls pivot on it: with anchor 3, index 6 selects 3 to
// 6, and index 1 then selects 1 to 3 when not additive.
void TrackList_SelectRangeFromAnchor(TrackViewContext* ctx, int index, BOOL additive) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return;
  index = std::min(index, count - 1);
  TrackListState* state = TrackList_GetState(ctx);
  // An unset anchor, or one past the end after tracks went away, gives a range of the one track.
  const int anchor = state && state->anchorTrack >= 0 && state->anchorTrack < count ? state->anchorTrack : index;
  int first = std::min(anchor, index), last = std::max(anchor, index);
  // A range that ends inside a collapsed group takes the whole group.
  QZPROJECT* project = ctx->project;
  if (Track_IsHiddenByGroup(TrackView_TrackAt(ctx, first)))
    first = std::max(TrackGroup_GetHeaderIndex(project, first), 0);
  if (Track_IsHiddenByGroup(TrackView_TrackAt(ctx, last)))
    last = std::max(TrackGroup_GetLastTrackIndex(project, last), last);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (i >= first && i <= last) changed |= SetSelected(track, true);
    else if (!additive) changed |= SetSelected(track, false);
  }
  // Groups lying whole inside the range are selected as groups.
  for (int i = first; i <= last; ++i) {
    if (!TrackGroup_IsHeader(project, i)) continue;
    // A group of tracks 2 to 5 is marked by a range of 1 to 6, but not by 1 to 4, which selects
    // only some of its tracks.
    const int end = TrackGroup_GetLastTrackIndex(project, i);
    if (end <= last && !Track_IsGroupSelected(TrackView_TrackAt(ctx, i))) {
      TrackGroup_SetGroupSelected(project, i, true, false);
      // The mark alone counts as a change, since the tracks may all have been selected already.
      changed = true;
    }
  }
  if (changed) SelectionChanged(ctx);
}

// Always returns 0. A mode outside the enum moves the focus and leaves selection and anchor as
// they are.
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
      // kFocusKeepSelected on a selected track keeps the whole multiple selection, yet the anchor
      // still moves to that track.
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
      // Needs no check, because a toggle always changes the flag.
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
  if (count == 0 || delta == 0) return;
  // Without a focus the move starts just outside the list: with 5 tracks, -1 gives 5 - 1 = 4 and
  // +1 gives -1 + 1 = 0.
  const int from = ctx->focusTrack < 0 ? (delta < 0 ? count : -1) : ctx->focusTrack;
  int target = std::clamp(from + delta, 0, count - 1);
  const int step = delta < 0 ? -1 : 1;
  if (Hidden(ctx, target)) {
    if (extend && !TrackView_IsTrackMaximized(ctx)) {
      // Extending into a collapsed group takes it whole: up to its header, down to its last track.
      target = step < 0 ? TrackGroup_GetHeaderIndex(ctx->project, target)
                        : TrackGroup_GetLastTrackIndex(ctx->project, target);
    } else {
      while (target >= 0 && target < count && Hidden(ctx, target)) target += step;
      // Only hidden tracks lie that way, so focus and selection stay as they were.
      if (target < 0 || target >= count) return;
    }
  }
  TrackView_SetFocusTrack(ctx, target, extend ? kFocusRange : kFocusSelectAlone, TRUE);
}

void TrackList_SelectGroup(TrackViewContext* ctx, int index) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return;
  TrackList_SelectRange(ctx, first, TrackGroup_GetLastTrackIndex(project, index), TRUE, TRUE);
  // Must follow the selection, whose KeepGroupSelection drops the mark of a group with unselected
  // tracks.
  TrackGroup_SetGroupSelected(project, first, true, false);
  // TrackList_SelectRange repaints only when a track's flag changed; here the group mark may be
  // the only change.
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
    // If the tracks are all selected singly, the first Ctrl click only marks the group and the
    // next one removes it. Unselecting the tracks clears the mark through SelectionChanged.
    const bool remove = allSelected && asGroup;
    TrackList_SelectRange(ctx, first, last, FALSE, remove ? FALSE : TRUE);
    if (!remove) TrackGroup_SetGroupSelected(project, first, true, false);
  } else if (ctrl && shift) {
    TrackList_SelectRange(ctx, first, last, FALSE, TRUE);
    TrackGroup_SetGroupSelected(project, first, true, false);
  } else if (shift) {
    // Starts from the focus, not the anchor: focus 1 and a group at 4 to 6 select 1 to 6, focus 9
    // selects 4 to 9.
    const int from = ctx->focusTrack >= 0 ? ctx->focusTrack : first;
    TrackList_SelectRange(ctx, std::min(from, first), std::max(from, last), TRUE, TRUE);
    TrackGroup_SetGroupSelected(project, first, true, false);
  } else {
    TrackList_SelectGroup(ctx, first);
  }
  // Moves the focus directly, since TrackView_SetFocusTrack in its selecting modes would replace
  // the selection just made.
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
  // An index that names no track unselects them all.
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) changed |= SetSelected(TrackView_TrackAt(ctx, i), i == index);
  if (changed) SelectionChanged(ctx);
}

int TrackView_ClampTrackIndex(TrackViewContext* ctx, int oldIndex, int newIndex) {
  const int count = TrackView_TrackCount(ctx);
  int index = newIndex < 0 ? 0 : newIndex;
  if (count == 0) index = newIndex < 0 ? 0 : kFocusNone;
  else index = std::min(index, count - 1);
  // Sets the field alone: no caret change, refresh flag or notification goes with it.
  if (ctx && oldIndex == ctx->focusTrack) ctx->focusTrack = index;
  return index;
}
