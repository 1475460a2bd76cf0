/*
 * Evaluates the surround pan position by running a spline through the points of two envelopes, and
 * builds the status texts of envelope points. The spline pulls its input through three callbacks
 * that share one PanPathUser, so the read proxies behind it have to live until the last
 * evaluation. The single-time and list functions both end in Envelope_EvaluateSurroundPanPathAt.
 * The texts take names, times and values from a replaceable format object.
 */
#include "model/automation/envelopesurround.h"

#include "kernel/text/qzprintf.h"
#include "kernel/base/qzservice.h"
#include "kernel/maths/qzxspline.h"
#include "model/core/fxname.h"
#include "model/core/envelopeeval.h"
#include "model/automation/envelopevalue.h"

namespace {

// Borrowed pointers for the spline callbacks. `count` is the smaller point count of the two
// position envelopes, so an index below it exists in both.
struct PanPathUser {
  QZEnvelopeReadProxy* pan;
  QZEnvelopeReadProxy* frontBack;
  QZEnvelopeReadProxy* smoothness;  // null: every point has `smoothnessFallback`
  float smoothnessFallback;
  int32_t count;
};

int PanPath_CountPoints(void* user, int) { return static_cast<PanPathUser*>(user)->count; }

// Points are paired by index, not by time: the pan point gives the time and the front/back point's
// own time is never read. Both envelopes must therefore hold their points at the same times in the
// same order. The return value 1 reports a missing point.
int PanPath_GetPoint(void* user, int, int i, tQZXSPLINEPOINT* out) {
  auto* u = static_cast<PanPathUser*>(user);
  const tQZENVELOPE_PT* pan = u->pan->GetPoint(i);
  const tQZENVELOPE_PT* fb = u->frontBack->GetPoint(i);
  if (!pan || !fb) return 1;
  out->time = static_cast<double>(pan->time);
  out->x = pan->value;
  out->y = fb->value;
  out->w = 0.0;
  // Smoothness is sampled at the pan point's time instead of by index, so its envelope may have
  // any number of points.
  out->z = u->smoothness ? u->smoothness->GetValueAt(pan->time, -1) : u->smoothnessFallback;
  return 0;
}

// The pan point alone decides the shape; the curve of the front/back point is not read.
double PanPath_ShapeAt(void* user, int, int i, double x) {
  const tQZENVELOPE_PT* pan = static_cast<PanPathUser*>(user)->pan->GetPoint(i);
  return CurveShape_Apply(x, EnvelopeCurve_ToShape(pan ? pan->curve : kCurveLinear));
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr int kStatusCapacity = 260;

// Without an installed format: the plug-in layer's prefix stripping, times in
// seconds, values by Envelope_FormatValue.
class DefaultTextFormat final : public IEnvelopeTextFormat {
 public:
  const wchar_t* StripPrefix(const wchar_t* name) override { return FxName_StripMakerPrefix(name, nullptr); }
  void TimeText(int64_t time, wchar_t* text, int capacity) override {
    // Times count 10,000,000 units to the second, so 15,000,000 is written as "1.500".
    QzCchPrintF(text, capacity, 0, L"%.3f", static_cast<double>(time) / 10000000.0);
  }
  void ValueText(const Envelope* e, float value, wchar_t* text, int capacity) override {
    Envelope_FormatValue(e, value, text, capacity);
  }
};
QzService<IEnvelopeTextFormat, DefaultTextFormat> g_textFormat;

// A null from StripPrefix selects the whole plug-in name. The returned text is borrowed, not a
// copy.
const wchar_t* SourceName(const Envelope* e) {
  const wchar_t* source = e->pluginName;
  const wchar_t* rest = g_textFormat->StripPrefix(source);
  return rest ? rest : source;
}

}  // namespace

HRESULT Envelope_EvaluateSurroundPanPathAt(Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                           Envelope* center, const SurroundPanPathPoint& fallback,
                                           const int64_t* times, int32_t count, SurroundPanPathPoint* out,
                                           CQzXSpline* path) {
  if (!times || !out || count < 0) return E_POINTER;
  // The fallback goes in first, so a part without an envelope keeps it. After a failure in the
  // loop below, the elements not yet reached still hold it.
  for (int32_t i = 0; i < count; ++i) out[i] = fallback;
  if (pan && frontBack) {
    // Locks in the order pan, front/back, smoothness; released in reverse.
    QZEnvelopeReadProxy panProxy(pan);
    QZEnvelopeReadProxy frontBackProxy(frontBack);
    QZEnvelopeReadProxy smoothnessProxy(smoothness);
    // With 5 pan and 3 front/back points the path has 3 points.
    PanPathUser user{&panProxy, &frontBackProxy, smoothness ? &smoothnessProxy : nullptr, fallback.z,
                     panProxy.GetCount() < frontBackProxy.GetCount() ? panProxy.GetCount()
                                                                      : frontBackProxy.GetCount()};
    CQzXSpline local;
    CQzXSpline& spline = path ? *path : local;
    // Init runs on every call, also for a caller's path, because `user` and the proxies live only
    // in this block.
    HRESULT hr = spline.Init(PanPath_CountPoints, PanPath_GetPoint, PanPath_ShapeAt, &user, 0);
    if (FAILED(hr)) return hr;
    spline.SetCurvatureCoefficient(0.7);
    spline.EnableUltraSmoothing(1);
    for (int32_t i = 0; i < count; ++i) {
      tQZXSPLINEPOINT result{};
      hr = spline.Evaluate(static_cast<double>(times[i]), &result, nullptr);
      if (FAILED(hr)) return hr;
      // The sign flips because the pan envelope counts left as positive: 0.5, shown as "50% Left",
      // becomes -0.5. `fallback.x` is not flipped and must already have the output's sign. The
      // clamp keeps a curve that swings past its points within -1 to 1.
      out[i].x = static_cast<float>(-Clamp(result.x, -1.0, 1.0));
      out[i].y = static_cast<float>(Clamp(result.y, -1.0, 1.0));
      out[i].z = static_cast<float>(result.z);
    }
  } else if (smoothness) {
    // Without a path there is no spline to carry z, so each time reads the smoothness envelope
    // directly.
    QZEnvelopeReadProxy smoothnessProxy(smoothness);
    for (int32_t i = 0; i < count; ++i) out[i].z = smoothnessProxy.GetValueAt(times[i], -1);
  }
  if (center) {
    QZEnvelopeReadProxy centerProxy(center);
    for (int32_t i = 0; i < count; ++i)
      out[i].center = static_cast<float>(Clamp(centerProxy.GetValueAt(times[i], -1), 0.0, 1.0));
  }
  return S_OK;
}

HRESULT Envelope_EvaluateSurroundPanPath(Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                         Envelope* center, float* outX, float* outY, float* outZ,
                                         float* outCenter, int64_t time) {
  if (!pan || !frontBack || !smoothness || !center) return E_UNEXPECTED;
  SurroundPanPathPoint point{};
  // `point` is both fallback and output. That works because the callee takes the fallback's z
  // before it writes any result. The caller's outputs are filled only after success.
  const HRESULT hr = Envelope_EvaluateSurroundPanPathAt(pan, frontBack, smoothness, center, point, &time, 1, &point);
  if (FAILED(hr)) return hr;
  if (outX) *outX = point.x;
  if (outY) *outY = point.y;
  if (outZ) *outZ = point.z;
  if (outCenter) *outCenter = point.center;
  return hr;
}

// A list that lacks one of the four envelopes gives E_UNEXPECTED, which Track_GetPanAt uses as its
// signal to read the parameters one by one.
HRESULT EnvelopeList_EvaluateSurroundPanPath(const EnvelopeList* list, float* outX, float* outY,
                                             float* outZ, float* outCenter, int64_t time) {
  return Envelope_EvaluateSurroundPanPath(
      EnvelopeList_Find(list, kEnvPan), EnvelopeList_Find(list, kEnvSurroundFrontBack),
      EnvelopeList_Find(list, kEnvSurroundSmoothness), EnvelopeList_Find(list, kEnvSurroundCenter),
      outX, outY, outZ, outCenter, time);
}

void Envelope_InstallTextFormat(IEnvelopeTextFormat* format) { g_textFormat.Install(format); }

void Envelope_FormatName(const Envelope* e, wchar_t* destination, int capacity) {
  if (!destination || capacity <= 0) return;
  if (!e) {
    destination[0] = L'\0';
    return;
  }
  QzCchPrintF(destination, capacity, 0, L"%s: %s", SourceName(e), e->paramLabel);
}

int Envelope_FormatPointStatus(wchar_t* destination, int, const tQZENVELOPE_PT* point,
                               const Envelope* e) {
  if (!destination) return 0;
  destination[0] = L'\0';
  if (!e) return 0;
  if (point) {
    wchar_t time[64] = L"", value[64] = L"";
    // Point times count from the owner's start: an owner at 5 s with a point at 2 s shows "7.000"
    // in the default format. Without an owner the point's time stands alone.
    const int64_t start = e->owner ? e->owner->start : 0;
    g_textFormat->TimeText(start + point->time, time, 64);
    g_textFormat->ValueText(e, point->value, value, 64);
    QzCchPrintF(destination, kStatusCapacity, 0, L"%s: %s at %s is %s", SourceName(e), e->paramLabel,
                time, value);
  } else {
    QzCchPrintF(destination, kStatusCapacity, 0, L"%s: %s", SourceName(e), e->paramLabel);
  }
  return lstrlenW(destination);
}
