/*
 * Implements the OpenFX parameter suite as a table of functions that a plug-in calls with opaque
 * handles. ParamDefine creates parameters and appends them to their owner, ParamGetHandle finds
 * them by name, and most other calls work on a single parameter. The value calls are variadic and
 * share GiveValue and TakeValue, where the parameter's kind alone decides how many arguments are
 * read and of which type. Writes leave changed bits in the parameter's flags. Timed value calls
 * convert frame time to units first, while the key, derivative and integral calls pass frame time
 * to the curve unconverted.
 */
#include "plumeengine/plumeofxparamsuite.h"

#include <cstdarg>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeofxparamprops.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

// A handle is the object's own address, so it is valid for exactly as long as the object lives.
CPlumePlugIn* SetOf(OfxParamSetHandle handle) { return reinterpret_cast<CPlumePlugIn*>(handle); }
CPlumePlugInParameter* ParamOf(OfxParamHandle handle) { return reinterpret_cast<CPlumePlugInParameter*>(handle); }

int64_t Units(const CPlumePlugInParameter* p, OfxTime time) { return p->UnitsFromFrameTime(time); }

// Booleans and choices travel as int, like the integer kinds, so they share the same argument
// handling.
bool IsIntKind(int32_t kind) {
  return kind == kPlumeParamBoolean || kind == kPlumeParamChoice || kind == kPlumeParamInteger ||
         kind == kPlumeParamInteger2D || kind == kPlumeParamInteger3D;
}
bool IsDoubleShape(int32_t kind) { return PlumeParamKind_IsColour(kind) || PlumeParamKind_IsDouble(kind); }
// Integer, Double2D and Double3D parameters are left out, so the derivative and integral calls
// refuse them.
bool HasDerivative(int32_t kind) {
  return kind == kPlumeParamRGB || kind == kPlumeParamRGBA || kind == kPlumeParamDouble;
}

OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* props) {
  // Cleared before the checks, so a failed define leaves the plug-in with a null handle and not an
  // old one.
  if (props != nullptr) *props = nullptr;
  if (set == nullptr || type == nullptr || name == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  const int32_t kind = PlumeParamKind_FromTypeName(type);
  if (kind == 0) return kOfxStatErrUnknown;
  CPlumePlugIn* owner = SetOf(set);
  wchar_t* wide = PlumeHeap_AnsiToWide(name, kPlumeParamNameChars);
  if (wide == nullptr) return kOfxStatErrMemory;
  // Names are unique within an owner; a second define of the same name fails and leaves the first
  // parameter untouched.
  if (owner->FindParameter(wide) != nullptr) {
    PlumeHeap_Free(wide);
    return kOfxStatErrExists;
  }
  HRESULT status = S_OK;
  CPlumePlugInParameter* param = CPlumePlugInParameter::Create(owner, kind, wide, &status);
  PlumeHeap_Free(wide);
  if (param == nullptr) return PlumeHResult_ToStatus(status);
  // Create can return an object together with a failure. It is not in the owner's list yet, so it
  // has to be destroyed here.
  if (FAILED(status)) {
    param->Destroy();
    return PlumeHResult_ToStatus(status);
  }
  // Appended only after success, so lookups never find a parameter whose creation failed.
  owner->parameters.push_back(param);
  *props = param->property_set->Handle();
  return kOfxStatOK;
}

OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  // The parameter out-pointer is required and is cleared before the other checks; the property set
  // out-pointer is optional.
  if (param == nullptr) return kOfxStatErrBadHandle;
  *param = nullptr;
  if (set == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  wchar_t* wide = PlumeHeap_AnsiToWide(name, kPlumeParamNameChars);
  CPlumePlugInParameter* found = SetOf(set)->FindParameter(wide);
  PlumeHeap_Free(wide);
  if (found == nullptr) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(found);
  if (props != nullptr) *props = found->property_set->Handle();
  return kOfxStatOK;
}

OfxStatus ParamSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* props) {
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (props == nullptr) return kOfxStatErrUnknown;
  // An owner without a property set gives a null handle, and the call still succeeds.
  CPlumePlugIn* owner = SetOf(set);
  *props = owner->property_set != nullptr ? owner->property_set->Handle() : nullptr;
  return kOfxStatOK;
}

OfxStatus ParamGetPropertySet(OfxParamHandle handle, OfxPropertySetHandle* props) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  if (props != nullptr) *props = ParamOf(handle)->property_set->Handle();
  return kOfxStatOK;
}

// Hands the static or animated value out through the variable out-pointers.
OfxStatus GiveValue(CPlumePlugInParameter* p, bool at, int64_t time, va_list args) {
  // The variable arguments are out-pointers, one per component: an RGB parameter needs three
  // double pointers, an Integer2D two int pointers. The plug-in must pass exactly what the kind
  // calls for, as nothing in the call states the count.
  const int32_t kind = p->kind;
  const int n = PlumeParamKind_Components(kind);
  if (IsIntKind(kind)) {
    int32_t values[3] = {};
    if (at) {
      p->GetIntsAt(kind, time, values, n);
    } else {
      for (int c = 0; c < n; ++c) values[c] = p->int_value[c];
    }
    for (int c = 0; c < n; ++c) *va_arg(args, int*) = values[c];
    return kOfxStatOK;
  }
  if (IsDoubleShape(kind)) {
    double values[4] = {};
    if (at) {
      p->GetDoublesAt(kind, time, values, n);
    } else {
      for (int c = 0; c < n; ++c) values[c] = p->double_value[c];
    }
    for (int c = 0; c < n; ++c) *va_arg(args, double*) = values[c];
    return kOfxStatOK;
  }
  if (PlumeParamKind_IsText(kind)) {
    const wchar_t* text = at ? p->TextAt(kind, time, true) : p->text_value;
    *va_arg(args, const char**) = p->HandOutAnsi(text);
    return kOfxStatOK;
  }
  // Only kinds that carry no value get here; the status differs between the timed and the static
  // call.
  return at ? kOfxStatErrUnknown : kOfxStatErrUnsupported;
}

OfxStatus ParamGetValue(OfxParamHandle handle, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  // va_start has to name the last fixed parameter, and va_end has to run in the same function, so
  // the shared helper only receives the started list.
  va_start(args, handle);
  const OfxStatus status = GiveValue(ParamOf(handle), false, 0, args);
  va_end(args);
  return status;
}

OfxStatus ParamGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  va_list args;
  va_start(args, time);
  const OfxStatus status = GiveValue(p, true, Units(p, time), args);
  va_end(args);
  return status;
}

OfxStatus ParamGetDerivative(OfxParamHandle handle, OfxTime time, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  if (!HasDerivative(p->kind)) return kOfxStatErrUnknown;
  const int n = PlumeParamKind_Components(p->kind);
  double values[4] = {};
  // Without a curve the value is constant, and the zeros already in the array are its derivative.
  if (p->curve != nullptr) p->curve->DerivativeAt(time, values, n);
  va_list args;
  va_start(args, time);
  for (int c = 0; c < n; ++c) *va_arg(args, double*) = values[c];
  va_end(args);
  return kOfxStatOK;
}

OfxStatus ParamGetIntegral(OfxParamHandle handle, OfxTime time1, OfxTime time2, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  if (!HasDerivative(p->kind)) return kOfxStatErrUnknown;
  const int n = PlumeParamKind_Components(p->kind);
  double values[4] = {};
  if (p->curve != nullptr) {
    p->curve->IntegralBetween(time1, time2, values, n);
  } else {
    // A constant integrates to duration times value: 0.5 from frame 10 to frame 14 gives 2.
    // Swapping the two times flips the sign.
    for (int c = 0; c < n; ++c) values[c] = (time2 - time1) * p->double_value[c];
  }
  va_list args;
  va_start(args, time2);
  for (int c = 0; c < n; ++c) *va_arg(args, double*) = values[c];
  va_end(args);
  return kOfxStatOK;
}

OfxStatus TakeValue(CPlumePlugInParameter* p, bool at, int64_t time, va_list args) {
  const int32_t kind = p->kind;
  const int n = PlumeParamKind_Components(kind);
  if (IsIntKind(kind)) {
    int32_t values[3] = {};
    for (int c = 0; c < n; ++c) values[c] = va_arg(args, int);
    if (at) {
      p->SetIntsAt(kind, time, values, n);
    } else if (kind == kPlumeParamBoolean) {
      p->int_value[0] = values[0];
    } else {
      p->SetInts(kind, values, n);
    }
    return kOfxStatOK;
  }
  if (IsDoubleShape(kind)) {
    double values[4] = {};
    // A float passed through variable arguments is promoted to double, so reading doubles is right
    // for both.
    for (int c = 0; c < n; ++c) values[c] = va_arg(args, double);
    if (at) {
      p->SetDoublesAt(kind, time, values, n);
    } else {
      p->SetDoubles(kind, values, n);
    }
    return kOfxStatOK;
  }
  if (PlumeParamKind_IsText(kind)) {
    wchar_t* wide = PlumeDupAnsiToWide(va_arg(args, const char*));
    if (at) {
      p->SetTextAt(kind, time, wide);
      // The timed branch keeps ownership of the converted copy and frees it after the call.
      PlumeHeap_Free(wide);
    } else if (wide != nullptr) {
      // Here the parameter takes over the copy, so the old text is freed first and the new one is
      // not. A null copy leaves the old text in place.
      PlumeHeap_FreeString(&p->text_value);
      p->text_value = wide;
    }
    return kOfxStatOK;
  }
  return kOfxStatErrUnsupported;
}

OfxStatus ParamSetValue(OfxParamHandle handle, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  va_list args;
  va_start(args, handle);
  const OfxStatus status = TakeValue(p, false, 0, args);
  va_end(args);
  // The bit is set whatever the status, so a refused kind is marked as well.
  p->flags |= kPlumeParamValueChanged;
  return status;
}

OfxStatus ParamSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  va_list args;
  va_start(args, time);
  const OfxStatus status = TakeValue(p, true, Units(p, time), args);
  va_end(args);
  // A timed write can alter the animation as well as the value, so both bits are set.
  p->flags |= kPlumeParamValueChanged | kPlumeParamKeysChanged;
  return status;
}

OfxStatus ParamGetNumKeys(OfxParamHandle handle, unsigned int* count) {
  if (handle == nullptr || count == nullptr) return kOfxStatErrBadHandle;
  const PlumeParamCurve* curve = ParamOf(handle)->curve;
  *count = curve != nullptr ? static_cast<unsigned>(curve->KeyCount()) : 0u;
  return kOfxStatOK;
}

OfxStatus ParamGetKeyTime(OfxParamHandle handle, unsigned int index, OfxTime* time) {
  if (handle == nullptr || time == nullptr) return kOfxStatErrBadHandle;
  const PlumeParamCurve* curve = ParamOf(handle)->curve;
  // A parameter without a curve has no keys, so every index is out of range.
  if (curve == nullptr || index >= static_cast<unsigned>(curve->KeyCount())) return kOfxStatErrBadIndex;
  *time = curve->GetKeyTime(static_cast<int>(index));
  return kOfxStatOK;
}

OfxStatus ParamGetKeyIndex(OfxParamHandle handle, OfxTime time, int direction, int* index) {
  if (handle == nullptr || index == nullptr) return kOfxStatErrBadHandle;
  const PlumeParamCurve* curve = ParamOf(handle)->curve;
  // Having no curve is reported like finding no matching key.
  if (curve == nullptr) return kOfxStatFailed;
  return curve->FindKey(time, direction, index) == S_OK ? kOfxStatOK : kOfxStatFailed;
}

OfxStatus ParamDeleteKey(OfxParamHandle handle, OfxTime time) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  // The keys-changed bit is set only after a key was really deleted; a missing curve and a missing
  // key give the same error.
  if (p->curve == nullptr || p->curve->DeleteKeyAt(time) != S_OK) return kOfxStatErrBadIndex;
  p->flags |= kPlumeParamKeysChanged;
  return kOfxStatOK;
}

OfxStatus ParamDeleteAllKeys(OfxParamHandle handle) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugInParameter* p = ParamOf(handle);
  p->DeleteAnimation();
  p->flags |= kPlumeParamKeysChanged;
  return kOfxStatOK;
}

OfxStatus ParamCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnknown; }

OfxStatus ParamEditBegin(OfxParamSetHandle set, const char*) {
  if (set == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugIn* owner = SetOf(set);
  // Begin passes true and end passes false to the same optional hook, so a listener can bracket a
  // group of edits. The label argument is ignored.
  if (owner->edit_hook != nullptr) owner->edit_hook(owner->edit_context, true);
  return kOfxStatOK;
}

OfxStatus ParamEditEnd(OfxParamSetHandle set) {
  if (set == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugIn* owner = SetOf(set);
  if (owner->edit_hook != nullptr) owner->edit_hook(owner->edit_context, false);
  return kOfxStatOK;
}

// The entries are positional and must follow the field order of OfxParameterSuiteV1. ParamGetValue
// and ParamSetValue have the same signature, so swapping them would still compile.
const OfxParameterSuiteV1 kParameterSuite = {
    ParamDefine,      ParamGetHandle,     ParamSetGetPropertySet, ParamGetPropertySet, ParamGetValue,
    ParamGetValueAtTime, ParamGetDerivative, ParamGetIntegral,   ParamSetValue,       ParamSetValueAtTime,
    ParamGetNumKeys,  ParamGetKeyTime,    ParamGetKeyIndex,      ParamDeleteKey,      ParamDeleteAllKeys,
    ParamCopy,        ParamEditBegin,     ParamEditEnd,
};

}  // namespace

// The table is static and constant; callers share it and must not free it.
const OfxParameterSuiteV1* PlumeOfx_ParameterSuite() { return &kParameterSuite; }
