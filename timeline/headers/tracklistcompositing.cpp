/*
 * Answers questions about the nesting of video tracks and changes it, using only list order and
 * each track's stored level. The queries scan up or down from an index and pass over audio tracks;
 * the selection queries build on the top parent and family end scans. The two edits share one
 * sequence: open an undo step, record the video tracks, change levels, then finish, which
 * refreshes the project only if a level really moved.
 */
#include "timeline/headers/tracklistcompositing.h"

#include <algorithm>

#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

bool IsVideo(const QZTRACK* track) { return track && track->type == QZTRACK_VIDEO; }
bool TrackListCompositingSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

// Must run before any level is written, so that the undo step holds the old values. It records
// every video track, whichever of them the edit then changes.
void RecordVideoTracks(QZPROJECT* project, TrackViewContext* ctx) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (IsVideo(TrackView_TrackAt(ctx, i))) UndoRecordTrack(project, TrackView_TrackAt(ctx, i), kUndoKindVideoTrackData, 0);
}

HRESULT Finish(QZPROJECT* project, bool changed) {
  if (changed) {
    Project_UpdateCompositingHierarchy(project);
    Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
    UndoMarkModified(project);
  }
  // Closes the step the caller opened even when nothing changed; S_FALSE then tells the caller so.
  UndoEnd(project, FALSE);
  return changed ? S_OK : S_FALSE;
}

}  // namespace

int32_t Compositing_LevelOf(const QZTRACK* track) { return IsVideo(track) ? track->video.compositingLevel : 0; }

int32_t Compositing_LevelAbove(TrackViewContext* ctx, int index) {
  // The scan starts above the index, and the clamp lets an index past the end begin at the last
  // track.
  for (int i = std::min(index, TrackView_TrackCount(ctx)) - 1; i >= 0; --i)
    if (IsVideo(TrackView_TrackAt(ctx, i))) return Compositing_LevelOf(TrackView_TrackAt(ctx, i));
  return 0;
}

int32_t Compositing_ChildLevelAt(TrackViewContext* ctx, int index) {
  for (int i = std::min(index, TrackView_TrackCount(ctx)) - 1; i >= 0; --i)
    if (IsVideo(TrackView_TrackAt(ctx, i))) return Compositing_LevelOf(TrackView_TrackAt(ctx, i)) + 1;
  // With no video track above there is no parent to hang from, so the limit is 0.
  return 0;
}

int32_t Compositing_LevelBelow(TrackViewContext* ctx, int index) {
  for (int i = index + 1; i < TrackView_TrackCount(ctx); ++i)
    if (IsVideo(TrackView_TrackAt(ctx, i))) return Compositing_LevelOf(TrackView_TrackAt(ctx, i));
  return 0;
}

// With video levels 0, 1, 2, 0 and index 0 the result is 2: the second 0 ends the family. Only
// video tracks move the end, so trailing audio tracks stay outside, and a track without children
// returns its own index.
int Compositing_FamilyEnd(TrackViewContext* ctx, int index) {
  const int32_t level = Compositing_LevelOf(TrackView_TrackAt(ctx, index));
  int end = index;
  for (int i = index + 1; i < TrackView_TrackCount(ctx); ++i) {
    const QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (!IsVideo(t)) continue;
    if (Compositing_LevelOf(t) <= level) break;
    end = i;
  }
  return end;
}

namespace {

// A track's level as the family rules read it: an audio track takes the
// level of the next video track below it.
int32_t FamilyLevelAt(TrackViewContext* ctx, int index) {
  const QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (IsVideo(track)) return Compositing_LevelOf(track);
  return Compositing_LevelBelow(ctx, index);
}

}  // namespace

int Compositing_TopParent(TrackViewContext* ctx, int index) {
  if (!TrackView_TrackAt(ctx, index) || FamilyLevelAt(ctx, index) == 0) return index;
  for (int i = index - 1; i >= 0; --i) {
    const QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (IsVideo(t) && Compositing_LevelOf(t) == 0) return i;
  }
  return index;
}

// With levels 0, 1, 2 and only the last two selected, index 2 gives 1: the walk stops at the
// unselected parent.
int Compositing_SelectedRunStart(TrackViewContext* ctx, int index) {
  const QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (!track || !TrackListCompositingSelected(track)) return -1;
  const int top = Compositing_TopParent(ctx, index);
  if (top == index) return -1;
  int start = index;
  for (int i = index; i >= top; --i) {
    const QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (!IsVideo(t)) continue;
    if (!TrackListCompositingSelected(t)) break;
    start = i;
  }
  return start;
}

int32_t Compositing_SelectedFamilyLevel(TrackViewContext* ctx, int index) {
  const int start = Compositing_SelectedRunStart(ctx, index);
  if (start < 0) return -1;
  // An audio track at the index can lie past the family's last video track; the maximum keeps it
  // in the range checked below, where audio tracks must be selected too.
  const int end = std::max(Compositing_FamilyEnd(ctx, start), index);
  if (end == start) return -1;
  for (int i = start; i <= end; ++i)
    if (!TrackListCompositingSelected(TrackView_TrackAt(ctx, i))) return -1;
  return FamilyLevelAt(ctx, start);
}

HRESULT Compositing_MakeChild(QZPROJECT* project, TrackViewContext* ctx, QZTRACK* track, BOOL ctrl) {
  if (!project || !IsVideo(track)) return E_INVALIDARG;
  const int index = Project_FindTrackIndex(project, track);
  if (index < 0) return E_INVALIDARG;
  // Opened only after the argument checks, so the early returns leave no undo step open.
  UndoBegin(project, kUndoOpCompositingSwitch, nullptr);
  RecordVideoTracks(project, ctx);
  bool changed = false;
  auto deepen = [&](QZTRACK* t, int32_t limit) {
    // The limit caps the step: a level 1 track below another level 1 track goes to 2, and a second
    // call leaves it there with nothing marked as changed.
    const int32_t level = std::min(t->video.compositingLevel + 1, limit);
    if (level == t->video.compositingLevel) return;
    t->video.compositingLevel = level;
    changed = true;
  };
  if (ctrl) {
    const int end = Compositing_FamilyEnd(ctx, index);
    for (int i = index; i <= end; ++i)
      if (IsVideo(TrackView_TrackAt(ctx, i))) deepen(TrackView_TrackAt(ctx, i), INT32_MAX);
  } else if (TrackListCompositingSelected(track)) {
    // Top to bottom, so that each limit sees the new level of the track above.
    for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
      QZTRACK* t = TrackView_TrackAt(ctx, i);
      // Three selected tracks at 0, 0, 0 from the top of the list become 0, 1, 1: the first has no
      // parent, and the third moves one step although its limit is 2.
      if (IsVideo(t) && TrackListCompositingSelected(t)) deepen(t, Compositing_ChildLevelAt(ctx, i));
    }
  } else {
    deepen(track, Compositing_ChildLevelAt(ctx, index));
  }
  return Finish(project, changed);
}

HRESULT Compositing_MakeParent(QZPROJECT* project, TrackViewContext* ctx, QZTRACK* track) {
  if (!project || !IsVideo(track) || track->video.compositingLevel <= 0) return S_FALSE;
  UndoBegin(project, kUndoOpCompositingSwitch, nullptr);
  RecordVideoTracks(project, ctx);
  bool changed = false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    // The clicked track decides the scope: if selected, the selected video tracks move, otherwise
    // it alone. Tracks already at 0 are skipped, so no level turns negative.
    if (!IsVideo(t) || (TrackListCompositingSelected(track) ? !TrackListCompositingSelected(t) : t != track) || t->video.compositingLevel <= 0) continue;
    --t->video.compositingLevel;
    changed = true;
  }
  return Finish(project, changed);
}
