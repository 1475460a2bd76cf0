// The record bookkeeping of automation writes and the point each value
// leaves in the envelope; the ramps around a write are added on top of this.
#include "model/automationwriter.h"

#include "audio/transportclient.h"
#include "model/automation.h"

namespace {

// Pan and mute envelopes store min + max - value.
float ToEnvelopeValue(const Envelope* envelope, float value) {
  if (envelope->typeKey == kEnvPan || envelope->typeKey == kEnvMute)
    return envelope->minimum + envelope->maximum - value;
  return value;
}

// Sets the point at the time, or inserts one there carrying the previous point's curve.
void WritePoint(Envelope* envelope, int64_t time, float value) {
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  const int32_t count = Envelope_PointCount(envelope);
  int32_t i = 0;
  while (i < count && points[i].time < time) ++i;
  if (i < count && points[i].time == time) {
    Envelope_SetPointValueAndCurve(envelope, time, value, points[i].curve);
    return;
  }
  tQZENVELOPE_PT point{};
  point.time = time;
  point.value = value;
  point.curve = i > 0 ? points[i - 1].curve : envelope->defaultCurve;
  Envelope_InsertPointAt(envelope, i, &point);
}

}  // namespace

void CAutomationWriter_Begin(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time,
                             BOOL keepLastValueTime) {
  if (!automation || automation->GetAutomationMode() != kAutomationWrite) return;
  QZAUTOMATIONPARAM* record = automation->GetParamRecord(type, index);
  if (!record) return;
  int64_t t = time < 0 ? 0 : time;
  record->writeStart = t;
  automation->SetLastWritten(type, index, t);
  if (!keepLastValueTime) record->lastValueTime = t;
}

void CAutomationWriter_End(CAutomationInterface* automation, int32_t type, int32_t index) {
  QZAUTOMATIONPARAM* record = automation ? automation->GetParamRecord(type, index) : nullptr;
  if (!record) return;
  record->writeStart = -1;
  record->writeEnd = 0;
}

void CAutomationWriter_WriteValue(CAutomationInterface* automation, int32_t type, int32_t index, int32_t source,
                                  int64_t time, float value) {
  if (!automation) return;
  int32_t state = automation->GetAutomationMode();
  Envelope* envelope = state == kAutomationWrite ? automation->GetOrCreateEnvelope(type, index)
                                                 : automation->FindEnvelope(type, index);
  if (!envelope) {
    int32_t key = -1;
    if (!automation->GetKeyframeRow(type, index, &key) || state == kAutomationWrite)
      automation->StoreValue(type, index, source, value);
    return;
  }
  if (state != kAutomationWrite) return;  // in read state the envelope rules
  // A new envelope takes the inactive bit of the record's state.
  automation->SetParamState(type, index, automation->GetParamType(type, index), time);
  CAutomationWriter_Advance(automation, type, index, time);
  WritePoint(envelope, time < 0 ? 0 : time, ToEnvelopeValue(envelope, value));
  automation->StoreValue(type, index, source, value);
  automation->SetLastValueTime(type, index, time);
}

int CAutomationWriter_Advance(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time) {
  if (!automation || !TransportClient_IsPlaying()) return 0;
  QZAUTOMATIONPARAM* record = automation->GetParamRecord(type, index);
  if (!record) return 0;
  automation->AdjustTime(&time);
  if (time <= record->lastWritten || automation->GetAutomationMode() != kAutomationWrite) return 0;
  automation->SetLastWritten(type, index, time);
  return 1;
}
