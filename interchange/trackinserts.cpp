/*
 * Inserts an empty event on the chosen tracks over the view's time selection, inside one undo
 * step. The track commands reach it through a single static object that TrackInserts_Install hands
 * over or withdraws. The span and the target tracks are settled before the step opens; then each
 * track is recorded, given its event and added to the ripple, which runs once at the end.
 */
#include "interchange/trackinserts.h"

#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/ripple.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/headers/trackeventinserts.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The recorded edit extends the ripple over the inserted span.
constexpr int kRippleEditInsert = 1;

bool Selected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

// The track alone when it is selected, else every selected track.
std::vector<QZTRACK*> Targets(TrackViewContext* ctx, QZTRACK* track) {
  // An unselected track is not a target itself; like a null one, it gives way to the selected
  // tracks, and the result may be empty.
  if (track && Selected(track)) return {track};
  std::vector<QZTRACK*> out;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (QZTRACK* t = TrackView_TrackAt(ctx, i); t && Selected(t)) out.push_back(t);
  return out;
}

struct Inserts final : ITrackEventInserts {
  HRESULT InsertEmpty(TrackViewContext* ctx, QZTRACK* track) override { return TrackInserts_InsertEmpty(ctx, track); }
};

// Static because the track commands are given its address; it holds no state.
Inserts g_inserts;

}  // namespace

HRESULT TrackInserts_InsertEmpty(TrackViewContext* ctx, QZTRACK* track) {
  if (!ctx || !ctx->project) return E_POINTER;
  QZPROJECT* project = ctx->project;
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  // A selection dragged backwards has a negative length: start 100 with length -30 becomes start
  // 70 with length 30.
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (length == 0) length = Project_GetDefaultEventLength(project);
  const std::vector<QZTRACK*> targets = Targets(ctx, track);
  // Must come before UndoBegin, so that no step is left open.
  if (targets.empty()) return E_FAIL;
  HRESULT hr = UndoBegin(project, kUndoOpInsertEvent, nullptr);
  if (FAILED(hr)) return hr;
  hr = Project_RecordRippleEdit(project, targets.front(), start, start, length, FALSE, kRippleEditInsert, FALSE);
  for (QZTRACK* t : targets) {
    if (FAILED(hr)) break;
    // The event list is recorded before the event goes in, so the step holds the track's former
    // state.
    if (FAILED(hr = UndoRecordTrack(project, t, kUndoKindEventList, 0))) break;
    QZEVENT* event = nullptr;
    hr = Track_AddEvent(&event, project, t, start, length);
    if (SUCCEEDED(hr) && !event) hr = E_FAIL;
    if (FAILED(hr)) break;
    Project_AddRippleTrack(project, t);
    Project_AddRippleEvent(project, event);
  }
  if (SUCCEEDED(hr)) {
    const HRESULT rippled = Project_PostEditRipple(project, FALSE);
    if (FAILED(rippled)) hr = rippled;
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  // Every path after UndoBegin comes through here, and a failure anywhere, the ripple included,
  // rolls back all tracks together.
  UndoEnd(project, FAILED(hr));
  TrackView_InvalidateHitTest(ctx);
  return FAILED(hr) ? hr : S_OK;
}

void TrackInserts_Install(bool install) { TrackCommands_InstallEventInserts(install ? &g_inserts : nullptr); }
