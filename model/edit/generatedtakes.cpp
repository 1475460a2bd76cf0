/*
 * Walks the events of every video track under the modify lock and resizes the takes that play one
 * medium to the span it now has. For each event the takes are gathered first, then compared,
 * recorded for undo and changed, and last the event is told if its active take is among those
 * playing the medium.
 */
#include "model/edit/generatedtakes.h"

#include <new>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// The takes of the event that the visit looks at: every take of a take
// list, else the active take.
void TakesOf(QZEVENT* event, std::vector<QZTAKE*>* out) {
  out->clear();
  if (event->takes) {
    for (int k = 0; k < event->takes->count; ++k)
      if (QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, k)) out->push_back(take);
  } else if (event->activeTake) {
    out->push_back(event->activeTake);
  }
}

}  // namespace

HRESULT Project_FitTakesToGeneratedLength(QZPROJECT* project, QZMEDIA* media) {
  if (!project || !media) return E_POINTER;
  if (!project->tracks) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Outside an undo step (a new medium's properties asked before its add
  // records anything) the takes change unrecorded.
  const bool recording = project->undoBuffer && project->undoBuffer->depth > 0;
  HRESULT result = S_FALSE;
  try {
    std::vector<QZTAKE*> takes;
    for (int i = 0; i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (!track || track->type != QZTRACK_VIDEO) continue;
      for (int j = 0; track->events && j < track->events->count; ++j) {
        QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
        if (!event) continue;
        TakesOf(event, &takes);
        bool recorded = false;
        for (QZTAKE* take : takes) {
          if (take->media != media) continue;
          int64_t span = Take_MediaSpan(event, take);
          // A take fits when it runs from its offset to the end of the span: at offset 30 and
          // length 70 a span of 100 is skipped, while a span of 120 leaves 90 and the take is
          // changed.
          if (span <= 0 || span - take->offset == take->length) continue;
          // The undo record has to hold the event as it was, so it is made before the first take
          // changes and not again for the later ones.
          if (recording && !recorded) {
            const HRESULT hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
            if (FAILED(hr)) return hr;
          }
          // Set even when no undo step is open, since it also decides on the notification after
          // the loop.
          recorded = true;
          const HRESULT hr = Event_SetTakeRange(event, take, nullptr, &span);
          if (FAILED(hr)) return hr;
          result = S_OK;
        }
        if (recorded && event->activeTake && event->activeTake->media == media) Event_NotifyTakeChange(event);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return result;
}
