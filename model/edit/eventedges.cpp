/*
 * Sets an event's fades and trims its edges inward, changing the event in place. The fade setters
 * clamp the caller's record and compare it with the stored one before they take the lock, so an
 * unchanged record raises no revision. The trims only shorten: each tests the wanted edge, takes
 * the project lock, and brings envelopes, snap offset, fades and video keyframes in line with the
 * new length before it reports the change. The takes' media offsets move with the left edge alone.
 */
#include "model/edit/eventedges.h"

#include <cstring>

#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/eventmotion.h"
#include "model/services/toolwindows.h"
#include "model/core/videoeffectchain.h"

namespace {

int64_t Clamp(int64_t value, int64_t low, int64_t high) { return value < low ? low : value > high ? high : value; }

// The keyframe steps of a video event: pan/crop, video motion and the FX
// chain, each only while the ones before succeeded; then the tool windows hear.
HRESULT ShiftVideoKeyframes(QZEVENT* event, int64_t shift, int64_t rangeStart, int64_t rangeEnd) {
  // A left trim passes -d with a range from 0 up, a right trim passes 0 with a range up to the new
  // length, so both trims share these steps.
  HRESULT hr = PanCropData_ShiftKeyframes(&event->video.panCrop, shift, rangeStart, rangeEnd);
  if (FAILED(hr)) return hr;
  EventPanCrop_ReleaseTarget(event);
  hr = VideoMotion_Noop();
  if (FAILED(hr)) return hr;
  VideoMotion_ReleaseTarget(event);
  if (event->video.fxChain) {
    hr = event->video.fxChain->TrimKeyframes(shift, rangeStart, rangeEnd);
    if (FAILED(hr)) return hr;
  }
  ToolWindows_NotifyEventChanged(event);
  return S_OK;
}

// The report every edge trim ends with.
void ReportEdgeChange(QZPROJECT* project, QZEVENT* event) {
  Revision_Bump(event->revision);
  Track_MarkEventsChanged(event->track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
}

// The take step of a left-edge trim: the media start follows the edge.
void TrimTakeStart(QZEVENT* event, QZTAKE* take, int64_t d) {
  // Cutting d from the left starts the media d later: offset 20, length 100 and d 30 give offset
  // 50 and length 70. A take shorter than the cut ends with length 0.
  take->offset += d;
  take->length = take->length - d > 0 ? take->length - d : 0;
  if (!(event->flags & QZEVENT_F_LOOP)) return;
  int64_t span = Take_GetStream(take) ? Take_MediaSpan(event, take) : 0;
  // A span of 1 keeps the remainder below defined when the take has no stream; the offset then
  // becomes 0.
  if (span <= 0) span = 1;
  take->offset %= span;
  // The remainder of a negative offset is negative, so one span is added: -30 in a span of 100
  // becomes 70, which leaves a length of 30 up to the media's end.
  if (take->offset < 0) take->offset += span;
  take->length = span - take->offset;
}

}  // namespace

HRESULT Event_SetFadeRecord(QZEVENT* event, QZFADERECORD* record) {
  if (!event || !record) return E_POINTER;
  FadeRecord_Clamp(record, event->length);
  if (std::memcmp(record, &event->fade, sizeof(QZFADERECORD)) == 0) return S_FALSE;
  QZPROJECT* project = Event_GetProject(event);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    event->fade = *record;
    // The two lowest flag bits are cleared in the stored copy, whatever the caller's record holds.
    event->fade.flags &= ~3u;
    Revision_Bump(event->revision);
    Track_MarkEventsChanged(event->track);
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return S_OK;
}

HRESULT Event_SetFadeCurves(QZEVENT* event, QZFADERECORD* record) {
  if (!event || !record) return E_POINTER;
  FadeRecord_Clamp(record, event->length);
  // Only the curve codes are compared and stored; the lengths clamped above change the caller's
  // record but not the event.
  if (std::memcmp(record->curves, event->fade.curves, sizeof(record->curves)) == 0) return S_FALSE;
  QZPROJECT* project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  std::memcpy(event->fade.curves, record->curves, sizeof(record->curves));
  Revision_Bump(event->revision);
  Track_MarkEventsChanged(event->track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT | 0x2);  // 0x2: fade curves changed
  return S_OK;
}

HRESULT Event_TrimStartTo(QZPROJECT* project, QZEVENT* event, int64_t newStart) {
  if (!event) return E_POINTER;
  if (newStart <= event->start) return S_OK;
  const int64_t d = newStart - event->start;
  // At least one unit of the event has to remain: with start 100 and length 50, a new start of 149
  // is accepted and 150 is refused.
  if (d >= event->length) return S_FALSE;
  if (!project) project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  event->length -= d;
  event->start = newStart;
  for (int i = Event_GetTakeCount(event) - 1; i >= 0; --i)
    if (QZTAKE* take = Event_GetTake(event, i)) TrimTakeStart(event, take, d);
  EnvelopeList_ShiftPointsEarlier(&event->envelopes, d, -1);
  EnvelopeList_SetOwnerRange(&event->envelopes, event->start, event->length);
  // The snap point keeps its time on the track: offset 40 with d 30 becomes 10, and one that was
  // cut away ends at 0. An offset of 0 lies on the edge and moves with it.
  if (event->snapOffset != 0) event->snapOffset = Clamp(event->snapOffset - d, 0, event->length);
  QZFADERECORD& fade = event->fade;
  fade.flags |= QZFADE_F_START_EDITED;
  // Cleared before Event_ApplyAutoFades, which keeps the longer of the present fade-in and the
  // quick fade, so the old fade would otherwise survive.
  fade.fadeIn = 0;
  if (fade.fadeOut > event->length) fade.fadeOut = event->length;
  Event_ApplyAutoFades(event, 1);
  HRESULT hr = event->type == 3 ? ShiftVideoKeyframes(event, -d, 0, INT64_MAX) : S_OK;
  // A keyframe failure does not undo the trim, so the change is reported first and the error
  // returned after it.
  ReportEdgeChange(project, event);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Event_TrimEndTo(QZPROJECT* project, QZEVENT* event, int64_t newEnd) {
  if (!event) return E_POINTER;
  if (newEnd <= event->start) return S_FALSE;
  const int64_t n = newEnd - event->start;
  if (n >= event->length) return S_OK;
  if (!project) project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  event->length = n;
  EnvelopeList_SetOwnerRange(&event->envelopes, event->start, event->length);
  event->snapOffset = Clamp(event->snapOffset, 0, n);
  QZFADERECORD& fade = event->fade;
  fade.flags |= QZFADE_F_END_EDITED;
  // Event_ApplyAutoFades raises a short fade-out but leaves a longer one, so the fade of the old
  // edge is dropped first.
  fade.fadeOut = 0;
  if (fade.fadeIn > n) fade.fadeIn = n;
  Event_ApplyAutoFades(event, 2);
  HRESULT hr = event->type == 3 ? ShiftVideoKeyframes(event, 0, INT64_MIN, n) : S_OK;
  ReportEdgeChange(project, event);
  return FAILED(hr) ? hr : S_OK;
}
