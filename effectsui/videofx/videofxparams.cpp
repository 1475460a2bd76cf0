/*
 * Moves a parameter's value between the plug-in object and an array of doubles; both directions
 * first ask for the kind's shape, which picks the integer or double calls and the number of
 * values.
 */
#include "effectsui/videofx/videofxparams.h"

#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeparamrecord.h"

VideoFxParamShape VideoFxParam_Shape(int32_t kind) {
  switch (kind) {
    case kPlumeParamBoolean:
    case kPlumeParamChoice:
    case kPlumeParamInteger: return {true, 1};
    case kPlumeParamInteger2D: return {true, 2};
    case kPlumeParamInteger3D: return {true, 3};
    case kPlumeParamDouble: return {false, 1};
    case kPlumeParamDouble2D: return {false, 2};
    case kPlumeParamDouble3D:
    case kPlumeParamRGB: return {false, 3};
    case kPlumeParamRGBA: return {false, 4};
    default: return {false, 0};
  }
}

HRESULT VideoFxParam_Get(CPlumePlugInParameter* p, int64_t time, double* values) {
  const VideoFxParamShape shape = VideoFxParam_Shape(p->kind);
  // A kind without values is refused before `values` is touched.
  if (!shape.count) return E_INVALIDARG;
  if (!shape.ints) return p->animated ? p->GetDoublesAt(p->kind, time, values, shape.count) : p->GetDoubles(p->kind, values, shape.count);
  // Three slots are enough, as no integer kind holds more; zeroed, so a read that fills nothing
  // hands back zeros.
  int32_t ints[3] = {};
  const HRESULT hr = p->animated ? p->GetIntsAt(p->kind, time, ints, shape.count) : p->GetInts(p->kind, ints, shape.count);
  for (int i = 0; i < shape.count; ++i) values[i] = ints[i];
  return hr;
}

HRESULT VideoFxParam_Set(CPlumePlugInParameter* p, int64_t time, const double* values) {
  const VideoFxParamShape shape = VideoFxParam_Shape(p->kind);
  if (!shape.count) return E_INVALIDARG;
  if (!shape.ints) return p->animated ? p->SetDoublesAt(p->kind, time, values, shape.count) : p->SetDoubles(p->kind, values, shape.count);
  int32_t ints[3] = {};
  // The cast drops the fraction, so half is added away from zero first: 2.5 becomes 3.0 and gives
  // 3, -2.5 becomes -3.0 and gives -3.
  for (int i = 0; i < shape.count; ++i) ints[i] = static_cast<int32_t>(values[i] < 0 ? values[i] - 0.5 : values[i] + 0.5);
  return p->animated ? p->SetIntsAt(p->kind, time, ints, shape.count) : p->SetInts(p->kind, ints, shape.count);
}
