/*
 * Carries a slider gesture on a track header control from begin through writes to end, as one undo
 * block. The begin step stores a starting value for each track taking part, the apply step writes
 * new values relative to those, and the end step compares against them to decide whether the
 * project changed. All three share the gang fields and flags of TrackListState, whose
 * controlUndoOpen tells whether a gesture is running. TrackHeader_OnSlider turns slider codes into
 * that sequence.
 */
#include "timeline/headers/trackcontrolchange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr int kUndoOpVolume = 103;
// Marks a gangBases slot whose track stays out of the change, so the array can be indexed by track
// index.
constexpr int32_t kNoBase = INT32_MIN;
// The project change bit of a composite level change.
constexpr uint32_t kChangeCompositeLevel = 0x20000;

// Dragging an unselected track moves it alone, even while others are selected; dragging a selected
// one takes along the selected tracks of the same type.
bool TakesPart(const QZTRACK* dragged, const QZTRACK* other) {
  return other == dragged ||
         ((dragged->flags & QZTRACK_F_SELECTED) && (other->flags & QZTRACK_F_SELECTED) && other->type == dragged->type);
}

void Write(QZTRACK* track, int32_t control, int32_t value) {
  if (control == kControlCompositeLevel) {
    TrackControl_SetCompositeLevel(track, value);
    RefreshFlags_Or(REFRESH_WORD_UI, 0x10000);
    // Prerendered video of the track no longer shows it.
    PrerenderedVideo_Invalidate(track->project, track, 0);
  } else {
    TrackControl_SetSliderValue(control, track, value);
  }
}

int UndoOpOf(const QZTRACK* track, int32_t control) {
  int32_t parameter = 0, index = 0;
  if (track->automation && TrackControl_GetParameter(track, control, &parameter, &index)) {
    const int op = track->automation->GetUndoOp(parameter, index);
    if (op) return op;
  }
  // Reached when the track has no automation, the control has no parameter, or the lookup gives 0.
  return kUndoOpVolume;
}

// While a drag writes automation, the tracks hold the control's envelope
// touched from its begin to its end.
void Touch(QZTRACK* track, int32_t control, bool on) {
  int32_t parameter = 0, index = 0;
  if (!track->automation || track->automation->GetAutomationMode() != kAutomationWrite) return;
  if (!TrackControl_GetParameter(track, control, &parameter, &index)) return;
  track->automation->TouchAtCursor(parameter, index, kHeaderValueSource, on ? TRUE : FALSE, FALSE);
}

}  // namespace

// Fade is read in per mille and reduced to whole percent, halves rounding away from zero: 455
// gives 46. Bases, comparisons and steps all use this unit.
int32_t TrackHeader_ControlValue(const QZTRACK* track, int32_t control) {
  const int32_t v = TrackControl_GetSliderValue(control, track);
  return control == kControlFadeToColour ? static_cast<int32_t>(std::lround(v / 10.0)) : v;
}

void TrackHeader_BeginControlChange(TrackViewContext* ctx, QZTRACK* track, int32_t control) {
  TrackListState* state = TrackList_GetState(ctx);
  // A second begin during an open gesture must not replace the bases, since the end step compares
  // against them.
  if (!state || !track || state->controlUndoOpen) return;
  const int count = TrackView_TrackCount(ctx);
  std::free(state->gangBases);
  // At least one element is requested because malloc(0) may return null, which the check below
  // takes as failure. That check leaves before the undo block opens, so nothing needs closing.
  state->gangBases = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * std::max(count, 1)));
  state->gangCount = 0;
  if (!state->gangBases) return;
  QZPROJECT* project = ctx->project;
  UndoBegin(project, UndoOpOf(track, control), nullptr);
  state->controlUndoOpen = TRUE;
  int members = 0;
  for (int i = 0; i < count; ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (!TakesPart(track, t)) {
      state->gangBases[i] = kNoBase;
      continue;
    }
    // Base and undo record are taken before the envelope is touched or any value written, so both
    // hold the state before the gesture.
    state->gangBases[i] = TrackHeader_ControlValue(t, control);
    UndoRecordTrack(project, t, t->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
    if (state->flags & kListDragWritesAutomation) Touch(t, control, true);
    ++members;
  }
  state->gangCount = count;
  state->gangBase = TrackHeader_ControlValue(track, control);
  // The level's change counter moves with the change (after the undo record).
  if (control == kControlCompositeLevel) Revision_Bump(track->revision);
  if (members >= 2) state->flags |= kListGangedDrag;
  else state->flags &= ~kListGangedDrag;
}

int32_t TrackHeader_ApplyGangedChange(TrackViewContext* ctx, QZTRACK* track, int32_t control, int32_t value) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !track) return value;
  int32_t minimum = 0, maximum = 0;
  TrackHeader_SliderRange(control, track, &minimum, &maximum);
  // The dragged track's own range applies first; the gang can only narrow the change further.
  value = std::clamp(value, minimum, maximum);
  if (!(state->flags & kListGangedDrag) || !state->gangBases) {
    Write(track, control, value);
    return value;
  }
  // One change for the whole gang, narrowed until every track stays in range.
  int32_t delta = value - state->gangBase;
  for (int i = 0; i < state->gangCount && i < TrackView_TrackCount(ctx); ++i) {
    const int32_t base = state->gangBases[i];
    if (base == kNoBase) continue;
    int32_t lo = 0, hi = 0;
    TrackHeader_SliderRange(control, TrackView_TrackAt(ctx, i), &lo, &hi);
    // With volume limits -600 to 120, bases -100 (dragged) and 50, and a drag to 100, delta starts
    // at 200. The second track allows at most 70, so the tracks end at -30 and 120 and -30 is
    // returned.
    delta = std::clamp(delta, lo - base, hi - base);
  }
  for (int i = 0; i < state->gangCount && i < TrackView_TrackCount(ctx); ++i) {
    if (state->gangBases[i] == kNoBase) continue;
    // Adding to the base rather than the current value keeps repeated thumb moves from
    // accumulating and preserves the offsets between tracks.
    Write(TrackView_TrackAt(ctx, i), control, state->gangBases[i] + delta);
  }
  return state->gangBase + delta;
}

void TrackHeader_EndControlChange(TrackViewContext* ctx, QZTRACK* track, int32_t control) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !state->controlUndoOpen) return;
  bool changed = false;
  // Compares final values with the bases, so a slider dragged back to its start counts as
  // unchanged.
  for (int i = 0; i < state->gangCount && i < TrackView_TrackCount(ctx); ++i)
    if (state->gangBases[i] != kNoBase && TrackHeader_ControlValue(TrackView_TrackAt(ctx, i), control) != state->gangBases[i])
      changed = true;
  QZPROJECT* project = ctx->project;
  // Envelopes are released while the undo block is still open, and before the flag and bases this
  // loop depends on are cleared.
  if (state->flags & kListDragWritesAutomation)
    for (int i = 0; i < state->gangCount && i < TrackView_TrackCount(ctx); ++i)
      if (state->gangBases[i] != kNoBase) Touch(TrackView_TrackAt(ctx, i), control, false);
  if (changed) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  state->controlUndoOpen = FALSE;
  state->flags &= ~(kListGangedDrag | kListDragWritesAutomation);
  std::free(state->gangBases);
  state->gangBases = nullptr;
  state->gangCount = 0;
  if (changed && project)
    Project_SetChanged(project, control == kControlCompositeLevel ? QZCHANGE_TRACK_FLAGS | kChangeCompositeLevel
                                                                  : QZCHANGE_TRACK_FLAGS);
  (void)track;
  TrackView_Invalidate(ctx, kBandTrackList);
}

void TrackHeader_OnSlider(TrackViewContext* ctx, int trackIndex, int32_t control, int code, int32_t position) {
  QZTRACK* track = TrackView_TrackAt(ctx, trackIndex);
  TrackListState* state = TrackList_GetState(ctx);
  if (!track || !state) return;
  // A gesture opened by kSliderBegin writes automation; one opened by another code, such as a
  // step, does not.
  if (code != kSliderEnd && code != kSliderThumbMoved && !state->controlUndoOpen) {
    if (code == kSliderBegin) state->flags |= kListDragWritesAutomation;
    else state->flags &= ~kListDragWritesAutomation;
    TrackHeader_BeginControlChange(ctx, track, control);
  }
  if (code == kSliderBegin) return;
  if (code != kSliderEnd) {
    int32_t value = position;
    if (code == kSliderStepDown || code == kSliderStepUp)
      value = TrackHeader_ControlValue(track, control) + (code == kSliderStepUp ? 1 : -1);
    TrackHeader_ApplyGangedChange(ctx, track, control, value);
    TrackView_Invalidate(ctx, kBandTrackList);
  }
  // Thumb moves keep the gesture open; a step or other position code closes it at once, making
  // each its own undo block.
  if (code != kSliderThumbMoved) TrackHeader_EndControlChange(ctx, track, control);
}
