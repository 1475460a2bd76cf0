/*
 * Carries gain and pan from an AAF model over to a track and its events. A constant level becomes
 * a fixed value on the track or event, a varying one becomes points in the track's volume or pan
 * envelope. AAFImport_ApplyTrackEffects comes first and reports whether the track has a gain
 * effect; AAFImport_ApplyClipGain uses that answer to multiply a clip's gain into the envelope.
 * AAFImport_TrackLevel copies the volume points before clips change them, and
 * AAFImport_RestoreTrackLevel needs that copy to bring the track's own level back outside the
 * clips.
 */
#include "interchange/aaf/aafautomation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interchange/aaf/aafreader.h"
#include "interchange/aaf/aaftime.h"
#include "kernel/aafstore/aafids.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/core/track.h"

namespace {

using aaf::Same;

// A constant track gain may reach 4.0, about +12 dB, while volume envelope points stop at 2.0.
constexpr float kMaxTrackGain = 4.0f;
constexpr float kMaxAutomationGain = 2.0f;  // +6 dB
constexpr float kPanLeft = -1.0f, kPanRight = 1.0f;

// The envelope of the key on the track, added with its default first point when missing.
Envelope* TrackEnvelope(const AafLevelTarget& target, int32_t key) {
  Envelope* envelope = EnvelopeList_Find(&target.track->envelopes, key);
  if (!envelope) {
    EnvelopeList_CreateTyped(target.project, &target.track->envelopes, QZTRACK_AUDIO, key, nullptr);
    envelope = EnvelopeList_Find(&target.track->envelopes, key);
  }
  return envelope && envelope->editPoints ? envelope : nullptr;
}

// A point at its place in time order; one already at that time takes the value.
HRESULT PutPoint(Envelope* envelope, int64_t time, float value) {
  // Keeps the points sorted with no two at one time: with points at 0, 10 and 20, time 15 goes in
  // at index 2.
  const int32_t count = Envelope_PointCount(envelope);
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  int32_t at = 0;
  while (at < count && points[at].time < time) ++at;
  if (at < count && points[at].time == time) return Envelope_SetPointValueAndCurve(envelope, time, value, kCurveLinear);
  tQZENVELOPE_PT point{};
  point.time = time;
  point.value = value;
  point.curve = kCurveLinear;
  return Envelope_InsertPointAt(envelope, at, &point);
}


// A gain point held to +6 dB, with the log line when it was lowered.
HRESULT AddGainPoint(const AafLevelTarget& target, Envelope* envelope, int64_t time, double value) {
  if (value > kMaxAutomationGain) {
    value = kMaxAutomationGain;
    wchar_t text[512];
    swprintf(text, 512,
             L"Audio automation gain is decreased to 6.0 dB (Track: %ls, Position: %lld, Time: %ls) because 6.0 dB is "
             L"the maximum audio automation gain supported in Tavro.\r\n\r\n",
             target.trackName.c_str(), static_cast<long long>(time), AafTime_LogText(time).c_str());
    // Without an importer the value is still lowered, only not logged.
    if (target.importer) target.importer->Log(text);
  }
  return PutPoint(envelope, time, static_cast<float>(value));
}

// A point's place on the track (the model's units) from its fraction of the span.
int64_t PointPosition(const AAF::ControlPoint& point, int64_t spanStart, int64_t spanLength) {
  // The fraction is cut toward zero: 1/3 of a span of 100 that starts at 200 gives 33 + 200 = 233.
  return static_cast<int64_t>(std::trunc(point.time.Value() * static_cast<double>(spanLength))) + spanStart;
}

// Varying values become envelope points over the span; `map` gives each
// point's envelope value. The first point's value at 0 is replaced.
template <typename Map>
HRESULT TrackPoints(const AafLevelTarget& target, Envelope* envelope, const AAF::Param& varying, int64_t length, Map map) {
  for (const AAF::ControlPoint& point : varying.points) {
    double v = 0;
    // A point whose value cannot be read is left out, and the others still count.
    if (!AAFImport_RationalValue(point.value, &v)) continue;
    const int64_t time = AafTime_FramesToTime(PointPosition(point, 0, length), target.rate);
    const HRESULT hr = PutPoint(envelope, time < 0 ? 0 : time, map(v));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// A readable constant wins and the varying level is then ignored; an unreadable one falls through
// to it. Envelope values above 2.0 are cut here without the log line that AddGainPoint writes.
HRESULT ApplyTrackGain(const AafLevelTarget& target, const AAF::Track& model, const AafLevelParams& level) {
  double v = 0;
  if (level.constant && AAFImport_RationalValue(level.constant->value, &v)) {
    target.track->audio.volume = v >= kMaxTrackGain ? kMaxTrackGain : static_cast<float>(v);
    return S_OK;
  }
  if (!level.varying) return S_OK;
  Envelope* envelope = TrackEnvelope(target, kEnvVolume);
  if (!envelope) return S_OK;
  return TrackPoints(target, envelope, *level.varying, model.length,
                     [](double x) { return static_cast<float>(x >= kMaxAutomationGain ? kMaxAutomationGain : x); });
}

HRESULT ApplyTrackPan(const AafLevelTarget& target, const AAF::Track& model, const AafLevelParams& level) {
  // The file's 0 is left and 1 right; the track's pan runs from -1 left to 1
  // right, and its pan envelope holds the pan with the opposite sign.
  auto pan = [](double x) { return static_cast<float>(std::clamp(2 * x - 1, double{kPanLeft}, double{kPanRight})); };
  double v = 0;
  if (level.constant && AAFImport_RationalValue(level.constant->value, &v)) {
    target.track->audio.params[0] = pan(v);
    target.track->audio.panType = 0;
    return S_OK;
  }
  if (!level.varying) return S_OK;
  Envelope* envelope = TrackEnvelope(target, kEnvPan);
  if (!envelope) return S_OK;
  // A file value of 0.25 is a pan of -0.5 on the track, but 0.5 in the envelope.
  return TrackPoints(target, envelope, *level.varying, model.length, [&](double x) { return -pan(x); });
}

}  // namespace

bool AAFImport_IsGain(const GUID& operation) {
  return Same(operation, aaf::kOpMonoAudioGain) || Same(operation, aaf::kOpAudioGain2);
}

// The result points into effect.params, so the effect must outlive it and its list must not
// change. If several parameters match, the last constant and the last varying one are kept.
AafLevelParams AAFImport_LevelParams(const AAF::Effect& effect, const GUID& parameter) {
  AafLevelParams level;
  for (const AAF::Param& p : effect.params) {
    if (!Same(p.parameterDefId, parameter) && !Same(p.parameterDefId, aaf::kParamAnyLevel)) continue;
    if (p.isVarying) level.varying = &p;
    else level.constant = &p;
  }
  return level;
}

// Reads two 32-bit integers in the machine's byte order, numerator first: 3 and 4 give 0.75. Too
// few bytes or a zero denominator give false and leave *value alone.
bool AAFImport_RationalValue(const std::vector<uint8_t>& bytes, double* value) {
  if (bytes.size() < 8) return false;
  int32_t num = 0, den = 0;
  std::memcpy(&num, bytes.data(), 4);
  std::memcpy(&den, bytes.data() + 4, 4);
  if (den == 0) return false;
  *value = static_cast<double>(num) / den;
  return true;
}

// With t = 25 between 0 and 100 and values 1 and 2, the result is (25 * 2 + 75 * 1) / 100 = 1.25.
// Equal ends return vb, which avoids a division by zero.
double AAFImport_Lerp(int64_t t, int64_t ta, int64_t tb, double va, double vb) {
  if (tb == ta) return vb;
  return (static_cast<double>(t - ta) * vb + static_cast<double>(tb - t) * va) / static_cast<double>(tb - ta);
}

// Takes t in the model's units and needs the points in time order. Before the first readable point
// that point's value holds, after the last one the last value, and outside the clip the gain is
// 1.0.
double AAFImport_ClipGainAt(const AAF::Param& varying, const AAF::TrackItem& clip, int64_t t) {
  if (t < clip.start || t > clip.start + clip.length || varying.points.empty()) return 1.0;
  bool havePrevious = false;
  int64_t previousAt = 0;
  double previous = 1.0;
  for (const AAF::ControlPoint& point : varying.points) {
    double v = 0;
    if (!AAFImport_RationalValue(point.value, &v)) continue;
    const int64_t at = PointPosition(point, clip.start, clip.length);
    if (at == t) return v;
    if (at > t) return havePrevious ? AAFImport_Lerp(t, previousAt, at, previous, v) : v;
    havePrevious = true;
    previousAt = at;
    previous = v;
  }
  return previous;
}

// hasGainAutomation becomes true for a gain effect of either kind, also one with a constant level.
// Operations other than gain and pan are passed over.
HRESULT AAFImport_ApplyTrackEffects(const AafLevelTarget& target, const AAF::Track& model, bool* hasGainAutomation) {
  *hasGainAutomation = false;
  for (const AAF::Effect& effect : model.effects) {
    HRESULT hr = S_OK;
    if (AAFImport_IsGain(effect.operationDefId)) {
      *hasGainAutomation = true;
      hr = ApplyTrackGain(target, model, AAFImport_LevelParams(effect, aaf::kParamAmplitude));
    } else if (Same(effect.operationDefId, aaf::kOpMonoAudioPan)) {
      hr = ApplyTrackPan(target, model, AAFImport_LevelParams(effect, aaf::kParamPan));
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// S_FALSE means that no envelope points were put: a constant gain went to the event, or there was
// nothing to apply. S_OK means that the clip's gain was worked into the volume envelope.
HRESULT AAFImport_ApplyClipGain(const AafLevelTarget& target, QZEVENT* event, const AAF::TrackItem& clip,
                                const AAF::Effect& effect, bool hasGainAutomation) {
  const AafLevelParams level = AAFImport_LevelParams(effect, aaf::kParamAmplitude);
  double v = 0;
  if (level.constant && AAFImport_RationalValue(level.constant->value, &v)) {
    event->fade.gain = static_cast<float>(v);
    return S_FALSE;
  }
  if (!level.varying || level.varying->points.empty()) return S_FALSE;
  Envelope* envelope = TrackEnvelope(target, kEnvVolume);
  if (!envelope) return S_FALSE;
  // Every new value is reckoned on the envelope as it stood before the clip
  // came in: the clip's points times the track's automation there, and the
  // track's own points inside the clip times the clip's gain there. After
  // the clip the track's own level holds again (AAFImport_RestoreTrackLevel).
  struct NewPoint {
    int64_t time;
    double value;
  };
  std::vector<NewPoint> points;
  for (const AAF::ControlPoint& point : level.varying->points) {
    if (!AAFImport_RationalValue(point.value, &v)) continue;
    const int64_t time = AafTime_FramesToTime(PointPosition(point, clip.start, clip.length), target.rate);
    // Track automation of 0.5 under a clip gain of 1.5 gives a point of 0.75.
    const double factor = hasGainAutomation ? Envelope_ValueAtTime(envelope, time) : 1.0;
    points.push_back({time, factor * v});
  }
  const int64_t start = AafTime_FramesToTime(clip.start, target.rate);
  const int64_t end = AafTime_FramesToTime(clip.start + clip.length, target.rate);
  const auto taken = [&](int64_t time) {
    return std::any_of(points.begin(), points.end(), [&](const NewPoint& p) { return p.time == time; });
  };
  if (hasGainAutomation) {
    const int32_t count = Envelope_PointCount(envelope);
    const tQZENVELOPE_PT* own = Envelope_Points(envelope);
    std::vector<NewPoint> scaled;
    for (int32_t i = 0; i < count; ++i) {
      // The track's points on the clip's very edges stay as they are, and one at a clip point's
      // time is already part of that point's product.
      if (own[i].time <= start || own[i].time >= end || taken(own[i].time)) continue;
      // Envelope time has 1e7 steps to the second and target.rate gives model units per second:
      // 10,000,000 at a rate of 25 is unit 25.
      const int64_t units = static_cast<int64_t>(std::llround(static_cast<double>(own[i].time) * target.rate / 1e7));
      scaled.push_back({own[i].time, own[i].value * AAFImport_ClipGainAt(*level.varying, clip, units)});
    }
    points.insert(points.end(), scaled.begin(), scaled.end());
  }
  for (const NewPoint& p : points) {
    const HRESULT hr = AddGainPoint(target, envelope, p.time, p.value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Returns a copy that later envelope changes do not reach, so it has to be taken before the first
// clip gain is applied. It is empty when there is no volume envelope with points to edit.
std::vector<tQZENVELOPE_PT> AAFImport_TrackLevel(const QZTRACK* track) {
  const Envelope* envelope = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  if (!envelope || !envelope->editPoints) return {};
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  return std::vector<tQZENVELOPE_PT>(points, points + Envelope_PointCount(envelope));
}

HRESULT AAFImport_RestoreTrackLevel(const AafLevelTarget& target, const std::vector<tQZENVELOPE_PT>& ownLevel,
                                    const std::vector<AafSpan>& spans) {
  Envelope* envelope = EnvelopeList_Find(&target.track->envelopes, kEnvVolume);
  if (!envelope || !envelope->editPoints) return S_OK;
  const auto own = [&](int64_t time) {
    return ownLevel.empty() ? envelope->defaultValue
                            : EnvelopePoints_ValueAtTime(ownLevel.data(), static_cast<int32_t>(ownLevel.size()), time, -1,
                                                         envelope->defaultValue, nullptr);
  };
  const auto covered = [&](int64_t time) {
    return std::any_of(spans.begin(), spans.end(), [&](const AafSpan& s) { return s.start <= time && s.end >= time; });
  };
  // The edges first, then the points: every value is read before any is put.
  std::vector<tQZENVELOPE_PT> edges;
  for (const AafSpan& span : spans) {
    // Points one step outside the span confine the clip's gain. With an own level of 1.0 and a
    // clip at 0.5 from 100 to 200, points of 1.0 go to 99 and 201; without them the curve would
    // slope between the clip and its neighbours.
    for (const int64_t time : {span.start - 1, span.end + 1}) {
      // Touching clips get no point between them: for spans 100 to 200 and 201 to 300, both 200
      // and 201 are covered.
      if (time < 0 || covered(time) || Envelope_HasPointAtTime(envelope, time)) continue;
      tQZENVELOPE_PT edge{};
      edge.time = time;
      edge.value = own(time);
      if (Envelope_ValueAtTime(envelope, time) != edge.value) edges.push_back(edge);
    }
  }
  for (const tQZENVELOPE_PT& edge : edges) {
    const HRESULT hr = PutPoint(envelope, edge.time, edge.value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
