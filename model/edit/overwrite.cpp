#include "model/edit/overwrite.h"

#include "model/services/hostmixer.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/services/recordarm.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"

namespace {

enum : int {
  kTrimEnd = 8,       // starts before, ends inside or at the end
  kSplit = 10,        // starts before, ends after
  kDelete = 12,       // lies within
  kTrimStart = 14,    // starts inside, ends after
};

QZEVENT* EventAt(const QZTRACK* track, int index) { return *QzList_Item<QZEVENT*>(track->events, index); }

}  // namespace

int Event_OverlapClass(int64_t pStart, int64_t pLength, int64_t eStart, int64_t eLength) {
  const int64_t pEnd = pStart + pLength, eEnd = eStart + eLength;
  return (pEnd > eStart ? 8 : 0) | (pStart >= eStart ? 4 : 0) | (pEnd > eEnd ? 2 : 0) | (pStart >= eEnd ? 1 : 0);
}

HRESULT Track_ClearUnderEvent(QZTRACK* track, QZEVENT* placed) {
  if (!track || !placed) return E_POINTER;
  if (!track->events) return QZ_E_NOLIST;
  if (placed->track != track || Track_IndexOfEvent(track, placed) < 0) return E_INVALIDARG;
  QZPROJECT* project = track->project;
  const int64_t es = placed->start, ee = placed->start + placed->length;
  HRESULT trimResult = S_OK;
  bool changed = false;
  HRESULT hr = S_OK;
  // Every action takes one event off the span, so the walks are bounded by
  // the events there were; more walks mean an action did not take effect.
  const int rounds = track->events->count + 2;
  int round = 0;
  for (;; ++round) {
    if (round > rounds) {
      hr = E_UNEXPECTED;
      break;
    }
    bool acted = false;
    for (int i = 0; i < track->events->count && !acted; ++i) {
      QZEVENT* p = EventAt(track, i);
      if (p == placed) continue;
      switch (Event_OverlapClass(p->start, p->length, es, placed->length)) {
        case kTrimEnd: {
          HRESULT r = Event_TrimEndTo(project, p, es);
          if (FAILED(r) && SUCCEEDED(trimResult)) trimResult = r;
          acted = true;
          break;
        }
        case kSplit: {
          QZEVENT* right = nullptr;
          hr = Event_SplitAt(project, p, es, 0, TRUE, &right, 0, 0);
          if (SUCCEEDED(hr) && (hr == S_FALSE || !right)) hr = E_UNEXPECTED;  // nothing was split
          if (FAILED(hr)) {
            changed = true;  // a failed split may have left part of its work
            break;
          }
          HRESULT r = Event_TrimStartTo(project, right, ee);
          if (FAILED(r) && SUCCEEDED(trimResult)) trimResult = r;
          acted = true;
          break;
        }
        case kDelete: {
          // The event is gone even when freeing part of it failed.
          HRESULT r = Track_DeleteEventAt(project, track, i, 1, TRUE);
          if (FAILED(r) && SUCCEEDED(trimResult)) trimResult = r;
          acted = true;
          break;
        }
        case kTrimStart: {
          HRESULT r = Event_TrimStartTo(project, p, ee);
          if (FAILED(r) && SUCCEEDED(trimResult)) trimResult = r;
          acted = true;
          break;
        }
        default:
          break;
      }
      if (FAILED(hr)) break;
    }
    if (!acted) break;
    changed = true;
    Project_SetChanged(project, QZCHANGE_EVENT_ORDER);
    QzList_Sort(track->events, nullptr, Event_CompareOrder);
  }
  if (changed) QzList_Sort(track->events, nullptr, Event_CompareOrder);
  if (changed && project) {
    Track_MarkEventsChanged(track);
    HRESULT length = Project_UpdateLength(project, FALSE, FALSE);
    if (SUCCEEDED(hr) && FAILED(length)) hr = length;
  }
  if (FAILED(hr)) return hr;
  return FAILED(trimResult) ? trimResult : S_OK;
}

