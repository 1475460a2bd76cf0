/*
 * Moves and resizes events in a track's sorted list and keeps the data that depends on their
 * length within bounds. Event_SetStartAndLength is the fullest path: it runs Event_Move for the
 * start, sets the length, clamps snap offset and fades, then hands the two deltas to the takes.
 * Event_Move relocates one list entry, Track_KeepEventInOrder repairs the place of one, and
 * Track_ShiftEventsFrom sorts the whole list when a shift may have mixed it. The order given by
 * Event_CompareOrder has to hold between calls, because insertion places are found by a sorted
 * search.
 */
#include "model/edit/eventedit.h"

#include <cstdlib>

#include "model/services/audioengine.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/motiondata.h"
#include "model/core/videoeffectchain.h"
#include "model/services/videoengine.h"
#include "model/services/undorecorder.h"
#include "model/services/videocache.h"
#include "model/edit/takeedit.h"

void FadeRecord_Clamp(QZFADERECORD* record, int64_t length) {
  if (!record) return;
  if (length < 0) length = 0;
  if (record->fadeIn < 0) record->fadeIn = 0;
  if (record->fadeOut < 0) record->fadeOut = 0;
  // The sum is formed in floating point because two large 64-bit lengths could overflow an integer
  // sum.
  const long double in = static_cast<long double>(record->fadeIn), out = static_cast<long double>(record->fadeOut);
  if (in + out <= static_cast<long double>(length)) return;
  // With one fade at 0 there is nothing to share, so the other takes the whole length.
  if (record->fadeIn == 0) {
    record->fadeOut = length;
  } else if (record->fadeOut == 0) {
    record->fadeIn = length;
  } else {
    // Both fades shrink in proportion.
    record->fadeIn = static_cast<int64_t>(in / (in + out) * static_cast<long double>(length));
    // Fades of 50 and 150 in a length of 100 become 25 and 75. The fade-out is the remainder
    // rather than a second rounded product, so the pair fills the length exactly.
    if (record->fadeIn > length) record->fadeIn = length;
    record->fadeOut = length - record->fadeIn;
  }
}

namespace {

// Snap offset and fades inside the event's length, without rescaling.
void ClampSnapAndFades(QZEVENT* event) {
  const int64_t length = event->length > 0 ? event->length : 0;
  if (event->snapOffset < 0) event->snapOffset = 0;
  if (event->snapOffset > length) event->snapOffset = length;
  QZFADERECORD& fade = event->fade;
  if (fade.fadeIn < 0) fade.fadeIn = 0;
  if (fade.fadeIn > length) fade.fadeIn = length;
  if (fade.fadeOut < 0) fade.fadeOut = 0;
  // The fade-in has priority and the fade-out gets what is left: 80 and 50 in a length of 100
  // become 80 and 20, where FadeRecord_Clamp would shrink both.
  if (fade.fadeOut > length - fade.fadeIn) fade.fadeOut = length - fade.fadeIn;
}

}  // namespace

void Event_ApplyAutoFades(QZEVENT* event, int edges) {
  if (!event) return;
  bool video = event->type == 3;
  bool on = video ? g_appPrefs.videoQuickFadeOn : g_appPrefs.audioQuickFadeOn;
  int64_t f = video ? g_appPrefs.videoQuickFadeLength : g_appPrefs.audioQuickFadeLength;
  if (!on || f == 0) return;
  // Both quick fades must fit, so a length of 30 with a quick fade of 20 uses 15 at each edge.
  if (event->length < 2 * f) f = event->length / 2;
  QZTAKE* take = event->activeTake;
  if (!take || !(event->flags & QZEVENT_F_AUTOFADES)) return;
  QZFADERECORD& fade = event->fade;
  if (edges & 1) {
    // An offset other than 0 means the event starts inside the media, so the cut gets a fade of at
    // least f. At offset 0 a fade-in of exactly f counts as an automatic one and is removed, while
    // other lengths stay.
    if (take->offset != 0)
      fade.fadeIn = fade.fadeIn > f ? fade.fadeIn : f;
    else if (fade.fadeIn == f)
      fade.fadeIn = 0;
  }
  // The last line subtracts the fade-in from the length, which must not give a negative fade-out.
  if (fade.fadeIn > event->length) fade.fadeIn = event->length;
  if ((edges & 2) && Take_GetStream(take)) {
    int64_t span = Take_MediaSpan(event, take);
    // A looped event ends on the media's end when offset plus length is a whole number of spans:
    // 20 + 180 in a span of 100 leaves 0. One that is not looped does so once its length covers
    // the media left after the offset.
    bool atEnd = (event->flags & QZEVENT_F_LOOP) ? span != 0 && (take->offset + event->length) % span == 0
                                                 : event->length >= span - take->offset;
    if (atEnd) {
      if (fade.fadeOut == f) fade.fadeOut = 0;
    } else if (fade.fadeOut < f) {
      fade.fadeOut = f;
    }
  }
  // Done for either edge, because a raised fade-in leaves less room for the fade-out.
  if (fade.fadeOut > event->length - fade.fadeIn) fade.fadeOut = event->length - fade.fadeIn;
}

HRESULT Track_KeepEventInOrder(QZPROJECT* project, QZEVENT* event) {
  if (!event || !event->track || !event->track->events) return E_POINTER;
  tQZLIST* events = event->track->events;
  int i = Track_IndexOfEvent(event->track, event);
  if (i < 0) return E_FAIL;
  // True when the entries at a and b are the wrong way round, as Event_CompareOrder gives more
  // than 0 when its first event sorts later.
  auto before = [&](int a, int b) {
    return Event_CompareOrder(nullptr, QzList_Item<QZEVENT*>(events, a), QzList_Item<QZEVENT*>(events, b)) > 0;
  };
  bool early = i > 0 && before(i - 1, i);
  bool late = i + 1 < events->count && before(i, i + 1);
  // Testing the two neighbours is enough while the rest of the list is in order.
  if (!early && !late) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The event's place is searched leftwards past entries that sort after it, then rightwards past
  // those that sort before it. Equal entries are not passed, and the list changes only once the
  // place is known.
  int target = i;
  while (target > 0 && Event_CompareOrder(nullptr, QzList_Item<QZEVENT*>(events, target - 1), &event) > 0) --target;
  while (target + 1 < events->count &&
         Event_CompareOrder(nullptr, &event, QzList_Item<QZEVENT*>(events, target + 1)) > 0)
    ++target;
  QzList_MoveRange(events, i, target, 1);
  Project_SetChanged(project, QZCHANGE_EVENT_ORDER);
  return S_OK;
}

HRESULT Event_Move(QZPROJECT* project, QZEVENT* event, int64_t start, int* outIndex, BOOL keepOrder) {
  if (!event) return E_POINTER;
  if (start == event->start) {
    if (outIndex) *outIndex = -1;
    return S_FALSE;
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* track = event->track;
  // With keepOrder set the list is left as it is and outIndex is not written.
  if (track && track->events && !keepOrder) {
    int i = Track_IndexOfEvent(track, event);
    // The search needs an event with the new start while the list still holds the old one, so a
    // copy serves as the key.
    QZEVENT probe = *event;
    probe.start = start;
    QZEVENT* probePtr = &probe;
    int d = QzList_FindSortedInsertIndexRange(track->events, &probePtr, 0, -1, Event_CompareOrder);
    if (d < 0) d = track->events->count;
    // d counts places with the event still in the list, and taking it out moves later entries down
    // by one: from i = 2 and d = 5 the target is 4. A d of 2 or 3 means that it stays where it is.
    int target = i < d ? d - 1 : d;
    if (i >= 0 && d != i && d != i + 1) {
      QzList_MoveRange(track->events, i, target, 1);
      Project_SetChanged(project, QZCHANGE_EVENT_ORDER);
    }
    if (outIndex) *outIndex = i >= 0 ? target : -1;
  }
  event->start = start;
  event->envelopes.start = start;
  Revision_Bump(event->revision);
  Track_MarkEventsChanged(track);
  Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
  Event_ApplyChangeRule(event);
  return S_OK;
}

HRESULT Track_ShiftEventsFrom(QZPROJECT* project, QZTRACK* track, int first, int64_t delta) {
  if (!track || !track->events) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  bool skipped = false;
  int moved = 0;
  for (int i = first < 0 ? 0 : first; i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->flags & QZEVENT_F_LOCKED) {
      skipped = true;
      continue;
    }
    // Starts stop at 0, so several events can end up together there.
    event->start = event->start + delta < 0 ? 0 : event->start + delta;
    Revision_Bump(event->revision);
    Track_MarkEventsChanged(track);
    Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
    ++moved;
    Event_ApplyChangeRule(event);
  }
  // Passing over locked events, or moving towards 0, can change the order. A shift to later times
  // with nothing skipped keeps it, and the sort is saved.
  if (skipped || (moved && delta < 0)) {
    Project_SetChanged(project, QZCHANGE_EVENT_ORDER);
    QzList_Sort(track->events, nullptr, Event_CompareOrder);
  }
  return moved ? 0 : 1;
}

HRESULT Take_AdjustForEdgeChange(QZPROJECT* project, QZEVENT* event, QZTAKE* take, int64_t startDelta,
                                 int64_t lengthDelta, int takeMode) {
  if (!event || !take) return E_POINTER;
  int64_t offset = take->offset, length = take->length;
  int64_t* newOffset = nullptr;
  int64_t* newLength = nullptr;
  // Bit 0 of takeMode lets the offset follow the left edge and bit 1 lets the length follow; the
  // pointer of a part not chosen stays null.
  if (takeMode & 1) {
    offset += startDelta;
    newOffset = &offset;
  }
  if (takeMode & 2) {
    // The event already has its new length here. A take shorter than that is sized from its range,
    // at most the event's length: a span of 80 in an event of 100 gives 80, a negative span gives
    // 100.
    if (take->length < event->length) {
      int64_t whole = 0, span = 0;
      Event_GetTakeRange(project, event, take, &whole, &span, TRUE);
      length = span >= 0 && span < event->length ? span : event->length;
    } else {
      length += lengthDelta;
    }
    newLength = &length;
  }
  return Event_SetTakeRange(event, take, newOffset, newLength);
}

HRESULT Event_SetStartAndLength(QZEVENT* event, int64_t* start, int64_t* length, int takeMode, int* outIndex,
                                BOOL keepOrder, BOOL allTakes) {
  if (!event) return E_POINTER;
  QZPROJECT* project = Event_GetProject(event);
  // Locked by hand instead of by a guard, so each path from here on has to reach the
  // Project_Unlock below. Event_Move takes the same lock again inside it.
  if (project) Project_Lock(project, QZLOCK_MODIFY);
  if (allTakes) {
    event->callbackRecord.savedStart = event->start;
    event->callbackRecord.savedLength = event->length;
  }
  int64_t startDelta = 0, lengthDelta = 0;
  HRESULT result = S_OK;
  if (start) {
    int64_t old = event->start;
    result = Event_Move(project, event, *start, outIndex, keepOrder);
    if (result == S_OK) {
      *start = event->start;
      startDelta = event->start - old;
      // Keeps the snap point at its time on the track: a start 30 later turns offset 50 into 20.
      // ClampSnapAndFades lifts a negative result to 0.
      if (event->snapOffset > 0) event->snapOffset -= startDelta;
    }
  } else if (outIndex) {
    *outIndex = -1;
  }
  if (length) {
    // An event keeps a length of at least 1, and the caller gets the value used back through the
    // pointer.
    int64_t value = *length > 0 ? *length : 1;
    if (value != event->length) {
      lengthDelta = value - event->length;
      event->length = value;
      event->envelopes.length = value;
    }
    *length = value;
  }
  ClampSnapAndFades(event);
  if (takeMode) {
    if (allTakes && event->takes) {
      for (int i = 0; i < event->takes->count; ++i)
        Take_AdjustForEdgeChange(project, event, *QzList_Item<QZTAKE*>(event->takes, i), startDelta, lengthDelta,
                                 takeMode);
    } else if (event->activeTake) {
      Take_AdjustForEdgeChange(project, event, event->activeTake, startDelta, lengthDelta, takeMode);
    }
  }
  if (!project) return result;
  Project_Unlock(project, QZLOCK_MODIFY);
  if (!startDelta && !lengthDelta) return result;
  if (startDelta) event->fade.flags |= QZFADE_F_START_EDITED;
  // The deltas add up to the movement of the end: a start 30 later with a length 30 shorter leaves
  // the end in place, so only the start counts as edited.
  if (startDelta + lengthDelta) event->fade.flags |= QZFADE_F_END_EDITED;
  Revision_Bump(event->revision);
  Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
  Track_MarkEventsChanged(event->track);
  Event_ApplyChangeRule(event);
  return result;
}

