/*
 * Moves events by minus their sync offsets in shared steps, so that the envelope code can follow
 * each one. Each pass first records its events for undo and then calls Step until no distance is
 * left. A failure returns at once and leaves the moves already made to the caller's undo step.
 */
#include "timeline/edit/syncripple.h"

#include <algorithm>
#include <cstdlib>

#include "model/core/event.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/envelopes/envelopefollow.h"

namespace {

struct Pending {
  QZEVENT* event;
  int64_t left;  // the distance still to go
};

// One step: every event with a distance left moves by `step` toward its
// place (earlier for a positive sync offset), the points under it with it.
HRESULT Step(QZPROJECT* project, std::vector<Pending>* pending, int64_t step, int direction) {
  // The flags go on before the first envelope call and come off after the closing one, so both see
  // the same events marked, even those that just arrived.
  for (Pending& p : *pending)
    if (p.left > 0) p.event->flags |= kEventMoving;
  const int64_t offset = -direction * step;
  EnvelopeFollow_OnEventDrag(project, offset, FALSE, FALSE);
  HRESULT hr = S_OK;
  for (Pending& p : *pending) {
    if (p.left <= 0) continue;
    hr = Event_Move(project, p.event, p.event->start + offset, nullptr, FALSE);
    if (FAILED(hr)) break;
    p.left -= step;
    p.event->track->flags |= QZTRACK_F_DIRTY;
  }
  EnvelopeFollow_OnEventDrag(project, 0, TRUE, FAILED(hr));
  for (Pending& p : *pending) p.event->flags &= ~kEventMoving;
  return hr;
}

}  // namespace

HRESULT SyncMove_FollowingEnvelopes(QZPROJECT* project, const std::vector<QZEVENT*>& events) {
  for (int direction : {1, -1}) {
    std::vector<Pending> pending;
    for (QZEVENT* e : events) {
      // An event at 1 s with offset 2 s would land at -1 s, so it is left out.
      if (e->syncOffset == 0 || (e->syncOffset > 0) != (direction > 0) || e->start - e->syncOffset < 0) continue;
      const HRESULT hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
      if (FAILED(hr)) return hr;
      pending.push_back(Pending{e, std::llabs(e->syncOffset)});
    }
    for (;;) {
      int64_t step = 0;
      // Distances 3, 5 and 5 give a step of 3, then one of 2. Every step finishes at least one
      // event, so the loop ends; 0 means none is left.
      for (const Pending& p : pending)
        if (p.left > 0) step = step == 0 ? p.left : std::min(step, p.left);
      if (step == 0) break;
      const HRESULT hr = Step(project, &pending, step, direction);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}
