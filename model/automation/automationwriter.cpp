/*
 * Writes live parameter values into envelopes, or into keyframes where a parameter has no
 * envelope, while the transport plays. A write is opened at a start time, then values arrive and
 * the play position advances, and closing it thins the stretch. Between calls the parameter's
 * record carries the state: lastWritten bounds what may be erased next, and lastValueTime tells
 * where the held value is read. Writing a value first advances to its time, so the old value is
 * held up to there. Point changes go through helpers that keep the pan and front/back envelopes of
 * a surround owner in step.
 */
#include "model/automation/automationwriter.h"

#include "model/services/transport.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"

namespace {

constexpr int64_t kUnitsPerMs = 10000;

// A negative preference counts as 0. The value is widened before the product, which would overflow
// 32 bits from about 214,749 ms on.
int64_t MsPref(int32_t ms) { return static_cast<int64_t>(ms < 0 ? 0 : ms) * kUnitsPerMs; }
int64_t FadeIn() { return MsPref(g_appPrefs.automationFadeInMs); }
int64_t FadeOut() { return MsPref(g_appPrefs.automationFadeOutMs); }
int64_t HoldGap() { return MsPref(g_appPrefs.automationHoldThresholdMs); }

// Mirroring is its own inverse, so this one function converts from parameter to envelope value and
// back: in a range of -1 to 1, 0.3 becomes -0.3 and then 0.3 again.
float Inverted(const Envelope* envelope, BOOL invert, float value) {
  return invert ? envelope->minimum + envelope->maximum - value : value;
}

bool MasterIsSurround(const QZPROJECT* project) {
  return project && project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
}

// The pan partner the point operations follow, or null.
Envelope* PanPartner(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, BOOL bothWritten) {
  // When both envelopes of the pair are being written, neither follows the other. The result is
  // also null when the list does not hold the partner, so callers must test it.
  if (bothWritten || !envelope || !list || !MasterIsSurround(project)) return nullptr;
  if (envelope->typeKey != kEnvPan && envelope->typeKey != kEnvSurroundFrontBack) return nullptr;
  if (!EnvelopeList_OwnerCanSurroundPan(list)) return nullptr;
  return EnvelopeList_Find(list, envelope->typeKey == kEnvPan ? kEnvSurroundFrontBack : kEnvPan);
}

QZPROJECT* ProjectOf(CAutomationInterface* automation) { return automation->GetProject(); }
double FrameRateOf(QZPROJECT* project) { return project ? project->time.frameRate : 0.0; }

// The write ends: the record goes back to armed (ending the write) unless it already is.
void Disarm(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time) {
  automation->SetParamState(type, index, kParamStateArmed, time);
}

// Deletes, walking down from the last point to point 1, the points after
// `after` and before `before`; stops at the first point at or before `after`.
void DeleteBetween(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int64_t after, int64_t before,
                   BOOL bothWritten) {
  // Walking down means a deletion does not shift the points still to be visited, and point 0 stays
  // in any case. Both bounds are exclusive: with points at 0, 100, 150, 200 and 250, after 100 and
  // before 200, only 150 goes.
  for (int32_t i = Envelope_PointCount(envelope) - 1; i >= 1; --i) {
    const int64_t t = Envelope_Points(envelope)[i].time;
    if (t <= after) break;
    if (t < before) Envelope_DeletePointFollowingPan(envelope, project, list, i, bothWritten);
  }
}

// A point at the time with a raw value and curve.
void PutPoint(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int64_t time, float raw, int32_t curve,
              BOOL bothWritten) {
  // Callers pass values read straight from the envelope, hence no inversion below; inverting here
  // would mirror a held pan or mute.
  Envelope_AddPointFollowingPan(envelope, project, list, time, bothWritten);
  Envelope_SetPointValueCurveRepaint(curve, envelope, project, FALSE, time, raw);
}

}  // namespace

BOOL EnvelopeKey_IsInverted(const Envelope* envelope) {
  return envelope && (envelope->typeKey == kEnvPan || envelope->typeKey == kEnvMute) ? TRUE : FALSE;
}

float Envelope_GetParamValueAt(Envelope* envelope, BOOL invert, int64_t time, int64_t limit) {
  if (!envelope) return 0.0f;
  return Inverted(envelope, invert, Envelope_ValueAtTime(envelope, time, limit));
}

HRESULT Envelope_SetPointValueRepaint(Envelope* envelope, QZPROJECT* project, BOOL invert, int64_t time,
                                      float value) {
  if (!envelope) return E_POINTER;
  // The value is converted to the envelope's own direction first. The owner is repainted even when
  // setting the point fails, and the caller still gets that failure.
  const HRESULT hr = Envelope_SetPointValue(envelope, time, Inverted(envelope, invert, value));
  EnvelopeList_RepaintOwner(project, envelope);
  return hr;
}

HRESULT Envelope_SetPointValueCurveRepaint(int32_t curve, Envelope* envelope, QZPROJECT* project, BOOL invert,
                                           int64_t time, float value) {
  if (!envelope) return E_POINTER;
  const HRESULT hr = Envelope_SetPointValueCurve(envelope, time, Inverted(envelope, invert, value), curve);
  EnvelopeList_RepaintOwner(project, envelope);
  return hr;
}

int32_t Envelope_AddPointFollowingPan(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int64_t time,
                                      BOOL bothWritten) {
  if (!envelope) return -1;
  // Both envelopes of the pair get a point at the same time, and the index returned is the one in
  // the envelope that was passed in.
  if (Envelope* partner = PanPartner(envelope, project, list, bothWritten)) {
    Envelope* frontBack = envelope->typeKey == kEnvSurroundFrontBack ? envelope : partner;
    Envelope* pan = envelope->typeKey == kEnvPan ? envelope : partner;
    const int32_t frontBackIndex = Envelope_AddPointAt(list, frontBack, time, FALSE);
    const int32_t panIndex = Envelope_AddPointAt(list, pan, time, FALSE);
    return envelope == pan ? panIndex : frontBackIndex;
  }
  return Envelope_AddPointAt(list, envelope, time, FALSE);
}

int Envelope_DeletePointFollowingPan(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int32_t index,
                                     BOOL bothWritten) {
  if (!envelope) return 0;
  const int deleted = Envelope_DeletePoint(list, envelope, index);
  // The partner loses the point of the same index, which relies on the pair having its points at
  // the same times. This is why points are added to both and why thinning leaves the pair out. The
  // result tells only about the envelope passed in.
  if (Envelope* partner = PanPartner(envelope, project, list, bothWritten)) Envelope_DeletePoint(list, partner, index);
  return deleted;
}

void EnvelopeList_RepaintOwner(QZPROJECT* /*project*/, Envelope* envelope) {
  // The surround pan row of the owner shares the list's area in this view.
  if (envelope && envelope->owner) EnvelopeList_Invalidate(envelope->owner);
}

void CAutomationWriter_Begin(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time,
                             BOOL keepLastValueTime) {
  // Outside write mode the record stays as it was, which Advance relies on after a jump back.
  if (!automation || automation->GetAutomationMode() != kAutomationWrite) return;
  QZAUTOMATIONPARAM* record = automation->GetParamRecord(type, index);
  if (!record) return;
  int64_t t = time;
  if (!automation->IsStepped(type, index)) {
    // A continuous parameter starts its write earlier by the ramp-in, but not before 0: a write at
    // 20 ms with a ramp of 50 ms starts at 0. A stepped one has no ramp and starts at the given
    // time.
    t = time - FadeIn();
    if (t < 0) t = 0;
    if (TransportClient_IsPlaying()) {
      QZPROJECT* project = ProjectOf(automation);
      if (Envelope* envelope = automation->GetOrCreateEnvelope(type, index)) {
        const BOOL invert = EnvelopeKey_IsInverted(envelope);
        EnvelopeList* list = automation->GetEnvelopeList();
        // The value already in force at the start is pinned there before anything else changes, so
        // the ramp-in leaves the old curve at this point and what lies before it is unaffected.
        const float value = Envelope_GetParamValueAt(envelope, invert, t, -1);
        Envelope_AddPointFollowingPan(envelope, project, list, t, automation->PanPairTouched(type));
        Envelope_SetPointValueCurveRepaint(kCurveLinear, envelope, project, invert, t, value);
      } else if (int32_t key = -1; automation->GetKeyframeRow(type, index, &key)) {
        automation->InsertKeyframe(key, QuantizeTimeToFrame(t, FrameRateOf(project)));
      }
    }
  }
  record->writeStart = t;
  if (t < 0) record->writeEnd = 0;
  automation->SetLastWritten(type, index, t);
  // After a jump back the old time is kept, because the held value or keyframe is still to be
  // found there.
  if (!keepLastValueTime) record->lastValueTime = t;
}

void CAutomationWriter_End(CAutomationInterface* automation, int32_t type, int32_t index) {
  QZAUTOMATIONPARAM* record = automation ? automation->GetParamRecord(type, index) : nullptr;
  if (!record) return;
  if (g_appPrefs.automationReduceAfterWrite && !automation->IsStepped(type, index)) {
    Envelope* envelope = automation->FindEnvelope(type, index);
    // The range reaches past the last write by the ramp-out, so the rejoin is thinned too. The
    // tests below leave out a record with no write running (start -1) and one with nothing
    // written: start 5 s, end 0 and a ramp of 100 ms give an end before the start.
    const int64_t end = record->writeEnd + FadeOut();
    if (envelope && record->writeStart >= 0 && end > record->writeStart) {
      const int32_t first = Envelope_PointIndexAtTime(envelope, record->writeStart);
      const int32_t last = Envelope_PointIndexAtTime(envelope, end);
      // Both ends belong to the range: first 4 and last 9 make 6 points.
      if (first >= 0 && last > first)
        Envelope_ReducePoints(automation->GetEnvelopeList(), envelope, first, last - first + 1, 0, 0);
    }
  }
  // A finished write leaves no range behind for the next one to thin.
  record->writeStart = -1;
  record->writeEnd = 0;
}

void CAutomationWriter_WriteValue(CAutomationInterface* automation, int32_t type, int32_t index, int32_t source,
                                  int64_t time, float value) {
  if (!automation) return;
  QZAUTOMATIONPARAM* record = automation->GetParamRecord(type, index);
  if (!record) return;
  const int32_t state = automation->GetAutomationMode();
  const bool writing = state == kAutomationWrite;
  const bool stepped = automation->IsStepped(type, index) != FALSE;
  // Only write mode may create an envelope; in other modes a missing one stays missing.
  Envelope* envelope = writing ? automation->GetOrCreateEnvelope(type, index) : automation->FindEnvelope(type, index);
  if (!envelope) {
    int32_t key = -1;
    // With neither envelope nor keyframe row, the stored value is all there is, so it is set in
    // every mode. A parameter with a keyframe row takes a value here only in write mode.
    if (!automation->GetKeyframeRow(type, index, &key)) {
      automation->StoreValue(type, index, source, value);
    } else if (writing) {
      if (!stepped && time - record->lastValueTime > HoldGap())
        automation->SetLastWritten(type, index, record->lastWritten + 1);
      CAutomationWriter_Advance(automation, type, index, time);
      automation->StoreValue(type, index, source, value);
      // The keyframe in force here is what a held write carries forward.
      record->lastValueTime = time;
    }
    return;
  }
  if (!writing) return;  // in read state the envelope rules
  // A new envelope takes the inactive bit of the record's state.
  automation->SetParamState(type, index, record->state, time);
  // After a pause longer than the threshold, the held point must survive. Advance left it one unit
  // past lastWritten, and moving the bound by 1 puts it outside the stretch to be erased: with
  // lastWritten 1000 the held point is at 1001, and the bound becomes 1001. The old level then
  // lasts up to that point. After a shorter pause the held point is erased and the line runs
  // directly from the last value to the new one.
  if (!stepped && time - record->lastValueTime > HoldGap())
    automation->SetLastWritten(type, index, record->lastWritten + 1);
  // This must come before the new point is added, as it erases old points up to this time and sets
  // the held value just after it.
  CAutomationWriter_Advance(automation, type, index, time);
  QZPROJECT* project = ProjectOf(automation);
  const int64_t at = time < 0 ? 0 : time;
  Envelope_AddPointFollowingPan(envelope, project, automation->GetEnvelopeList(), at,
                                automation->PanPairTouched(type));
  Envelope_SetPointValueRepaint(envelope, project, EnvelopeKey_IsInverted(envelope), at, value);
  // The held point just after carries the new value, not the one before it.
  if (TransportClient_IsPlaying() && Envelope_HasPointAtTime(envelope, at + 1))
    Envelope_SetPointValueRepaint(envelope, project, EnvelopeKey_IsInverted(envelope), at + 1, value);
  // The live value is stored in the parameter's own direction, while the envelope holds the
  // mirrored one for pan and mute.
  automation->StoreValue(type, index, source, value);
  record->lastValueTime = time;
  // A step is complete with its single point, so in touch mode, or when stopped, the write and the
  // touch end at once. In latch mode during playback they stay, and Advance carries the step
  // forward.
  if (stepped && (automation->GetWriteMode() == kWriteModeTouch || !TransportClient_IsPlaying())) {
    Disarm(automation, type, index, time);
    automation->SetParamTouch(type, index, kTouchNone, time);
  }
}

int CAutomationWriter_Advance(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time) {
  if (!automation || !TransportClient_IsPlaying()) return 0;
  QZAUTOMATIONPARAM* record = automation->GetParamRecord(type, index);
  if (!record) return 0;
  int64_t last = record->lastWritten;
  // The time is adjusted before it is compared or used, so t1 and the stored lastWritten derive
  // from the adjusted position.
  automation->AdjustTime(&time);
  int64_t t1 = time + 1;
  bool held = false;
  float heldValue = 0.0f;
  if (time < last) {
    // The play position jumped back, as at a loop.
    if (record->touchHolder == kTouchNone || record->touchHolder == kTouchImplicit) {
      // Without a source holding the control there is nobody to go on writing after the jump, so
      // the touch is released and the write ends.
      if (record->touchHolder == kTouchImplicit) automation->Touch(type, index, kTouchImplicit, FALSE, FALSE, time);
      Disarm(automation, type, index, time);
      return 1;
    }
    if (Envelope* envelope = automation->FindEnvelope(type, index)) {
      // The held value is read before Begin adds its point and moves the bounds. It is a raw
      // envelope value and goes back uninverted.
      heldValue = Envelope_ValueAtTime(envelope, record->lastValueTime);
      held = true;
    }
    CAutomationWriter_Begin(automation, type, index, time, TRUE);
    // Begin has moved the bound to the new start, normally the ramp-in before the position. If it
    // did nothing, the bound is still ahead of the position and the next test returns 0.
    last = record->lastWritten;
    t1 = time;
  }
  if (time <= last || automation->GetAutomationMode() != kAutomationWrite) return 0;

  QZPROJECT* project = ProjectOf(automation);
  EnvelopeList* list = automation->GetEnvelopeList();
  if (Envelope* envelope = automation->FindEnvelope(type, index)) {
    const BOOL both = automation->PanPairTouched(type);
    if (automation->IsStepped(type, index)) {
      if (automation->GetWriteMode() == kWriteModeLatch) {
        // The value in force at t1 is read before the steps in between are erased, so the envelope
        // goes on from t1 as before while the latched step covers the stretch up to it. With last
        // 100, t1 200 and an old step at 150, the point at 200 takes that step's value and the one
        // at 150 goes.
        const float value = Envelope_ValueAtTime(envelope, t1);
        PutPoint(envelope, project, list, t1, value, kCurveHold, both);
        DeleteBetween(envelope, project, list, last, t1, both);
      }
    } else {
      // The rejoin follows the held stretch even when the position ran on
      // further than the ramp-out since the last write.
      int64_t t2 = last + FadeOut();
      if (t1 >= t2) t2 = time + FadeOut();
      // The old curve's value must be read and pinned at t2 before the points in between go, or
      // the envelope after the write would change. As the position advances, the previous rejoin
      // point falls inside the erased stretch and a new one is set further on.
      const float rejoin = Envelope_ValueAtTime(envelope, t2);
      PutPoint(envelope, project, list, t2, rejoin, kCurveLinear, both);
      DeleteBetween(envelope, project, list, last, t2, both);
      if (held) {
        // After a jump back the held value gets a point at the new position, and lastValueTime
        // moves to it so that the read below finds this value and not one from before the jump.
        PutPoint(envelope, project, list, time, heldValue, kCurveLinear, both);
        record->lastValueTime = time;
      }
      // This point holds the last value up to the play position, and the line from it to t2 is the
      // ramp-out.
      PutPoint(envelope, project, list, t1, Envelope_ValueAtTime(envelope, record->lastValueTime), kCurveLinear,
               both);
    }
  } else if (int32_t key = -1; automation->GetKeyframeRow(type, index, &key)) {
    // Keyframes sit on frame boundaries, so the rejoin time is rounded to one. The steps match the
    // envelope branch: mark the rejoin, erase between the bounds, then carry the held keyframe to
    // t1.
    const int64_t t2 = QuantizeTimeToFrame(last + FadeOut(), FrameRateOf(project));
    automation->InsertKeyframe(key, t2);
    int32_t i = automation->GetKeyframeIndexAt(key, t2);
    // If no keyframe is found at the rejoin time, the walk starts from the last one. It stops at
    // the bound and leaves keyframe 0 alone.
    if (i < 0 || i >= automation->GetKeyframeCount(key)) i = automation->GetKeyframeCount(key) - 1;
    for (; i >= 1; --i) {
      const int64_t t = automation->GetKeyframeTime(key, i);
      if (t <= last) break;
      if (t < t2) automation->DeleteKeyframe(key, i);
    }
    const int32_t source = automation->GetKeyframeIndexAt(key, record->lastValueTime);
    if (source >= 0) automation->CopyKeyframe(key, source, t1);
  }
  // The bound is the position and not t1, so the held point at time + 1 is erased by the next
  // advance unless a pause in the values has moved the bound past it.
  automation->SetLastWritten(type, index, time);
  return 1;
}
