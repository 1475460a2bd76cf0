#include "plumeengine/plumeparameter.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "framework/recordrepairs.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxparamprops.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeplugin.h"

namespace {

const char* const kTypeNames[] = {
    "OfxParamTypePage",      "OfxParamTypeGroup",     "OfxParamTypePushButton", "OfxParamTypeBoolean",
    "OfxParamTypeChoice",    "OfxParamTypeRGB",       "OfxParamTypeRGBA",       "OfxParamTypeInteger",
    "OfxParamTypeInteger2D", "OfxParamTypeInteger3D", "OfxParamTypeDouble",     "OfxParamTypeDouble2D",
    "OfxParamTypeDouble3D",  "OfxParamTypeString",    "OfxParamTypeCustom",
};

constexpr double kNewIncrement = 0.1;
constexpr int32_t kNewDigits = 2;
constexpr int32_t kNewIntDisplayMax = 100;

PlumeParamRecord* FindInOwner(void* context, const wchar_t* name) {
  auto* owner = static_cast<CPlumePlugIn*>(context);
  return owner != nullptr ? owner->FindParameter(name) : nullptr;
}

bool IsIntShape(int32_t kind) {
  return kind == kPlumeParamBoolean || kind == kPlumeParamChoice || kind == kPlumeParamInteger ||
         kind == kPlumeParamInteger2D || kind == kPlumeParamInteger3D;
}

// Outputs preset before any check: integers and doubles 0, colours red (opaque).
void PresetDoubles(int32_t kind_wanted, double* values, int count) {
  for (int c = 0; c < count; ++c) values[c] = 0.0;
  if (PlumeParamKind_IsColour(kind_wanted)) {
    values[0] = 1.0;
    if (count == 4) values[3] = 1.0;
  }
}

char* NameToAnsi(const wchar_t* name) { return PlumeHeap_WideToAnsi(name, kPlumeParamNameChars); }

}  // namespace

int32_t PlumeParamKind_FromTypeName(const char* type_name) {
  if (type_name == nullptr) return 0;
  for (int i = 0; i < kPlumeParamCustom; ++i) {
    if (strcmp(type_name, kTypeNames[i]) == 0) return i + 1;
  }
  return 0;
}

wchar_t* PlumeDupAnsiToWide(const char* text) { return PlumeHeap_AnsiToWide(text); }
char* PlumeDupWideToAnsi(const wchar_t* text) { return PlumeHeap_WideToAnsi(text); }

// ---- Life ----

CPlumePlugInParameter* CPlumePlugInParameter::Create(CPlumePlugIn* owner, int32_t kind, const wchar_t* name,
                                                     HRESULT* status) {
  *status = S_OK;
  auto* p = new (std::nothrow) CPlumePlugInParameter();
  if (p == nullptr) {
    *status = E_OUTOFMEMORY;
    return nullptr;
  }
  p->owner = owner;
  p->kind = kind;
  p->flags = (kind == kPlumeParamPage || kind == kPlumeParamPushButton) ? kPlumeParamInitialFlagsNoState
                                                                         : kPlumeParamInitialFlags;
  p->name = PlumeHeap_DuplicateString(name != nullptr ? name : L"");
  p->find = FindInOwner;
  p->find_context = owner;
  for (int c = 0; c < 3; ++c) {
    p->int_min[c] = INT_MIN;
    p->int_max[c] = INT_MAX;
    p->int_display_min[c] = 0;
    p->int_display_max[c] = kNewIntDisplayMax;
    p->double_min[c] = -DBL_MAX;
    p->double_max[c] = DBL_MAX;
    p->double_display_min[c] = 0.0;
    p->double_display_max[c] = 1.0;
  }
  p->increment = kNewIncrement;
  p->digits = kNewDigits;
  p->string_mode = kPlumeStringSingleLine;
  p->file_path_exists = true;
  if (kind == kPlumeParamPage) {
    p->children = new (std::nothrow) std::vector<PlumePageChild>();
    if (p->children == nullptr) *status = E_OUTOFMEMORY;
  }
  p->property_set = PlumePropertySetParam_Create(p);
  if (p->property_set != nullptr && owner != nullptr && owner->property_logging) p->property_set->log = owner->plugin_log;
  if (p->name == nullptr || p->property_set == nullptr) *status = E_OUTOFMEMORY;
  return p;
}

CPlumePlugInParameter::~CPlumePlugInParameter() {
  delete children;
  children = nullptr;
  PlumeParamRecord_ClearOptions(this);
  for (wchar_t*& label : dimension_labels) PlumeHeap_FreeString(&label);
  PlumeHeap_FreeString(&text_value);
  PlumeHeap_FreeString(&default_text);
  PlumeHeap_FreeAnsi(&ansi_copy);
  for (wchar_t** text : {&name, &label, &hint, &parent}) PlumeHeap_FreeString(text);
  delete property_set;
  delete curve;
}

void CPlumePlugInParameter::Destroy() {
  if (owner != nullptr) owner->RemoveParameter(this);
  delete this;
}

CPlumePlugInParameter* CPlumePlugInParameter::CloneForInstance(const CPlumePlugInParameter* source, bool reset_values,
                                                               HRESULT* status) {
  CPlumePlugInParameter* p = Create(source->owner, source->kind, source->name, status);
  if (p == nullptr) return nullptr;
  if (FAILED(*status)) {
    p->Destroy();
    return nullptr;
  }
  auto fail = [&](HRESULT hr) -> CPlumePlugInParameter* {
    *status = hr;
    delete p;
    return nullptr;
  };
  p->instance = true;
  constexpr uint32_t kTaken =
      kPlumeParamEnabled | kPlumeParamAnimates | kPlumeParamPersistent | kPlumeParamEvaluateOnChange | kPlumeParamSecret;
  p->flags = (p->flags & ~kTaken) | (source->flags & kTaken);
  for (auto [to, from] : {std::pair<wchar_t**, const wchar_t*>{&p->label, source->label},
                          {&p->hint, source->hint},
                          {&p->parent, source->parent}}) {
    if (from == nullptr) continue;
    *to = PlumeHeap_DuplicateString(from);
    if (*to == nullptr) return fail(E_OUTOFMEMORY);
  }
  switch (source->kind) {
    case kPlumeParamPage:
      if (source->children != nullptr && p->children != nullptr) {
        for (const PlumePageChild& child : *source->children) {
          PlumeParamRecord* found =
              (source->owner != nullptr && child.child != nullptr) ? source->owner->FindParameter(child.child->name) : nullptr;
          if (found == nullptr) return fail(E_FAIL);
          p->children->push_back({p, child.index, found});
        }
      }
      break;
    case kPlumeParamChoice:
      p->int_default[0] = source->int_default[0];
      p->int_value[0] = source->int_value[0];
      for (const PlumeChoiceOption& option : source->options) {
        wchar_t* text = PlumeHeap_DuplicateString(option.text != nullptr ? option.text : L"");
        if (text == nullptr) return fail(E_OUTOFMEMORY);
        p->options.push_back({p, option.index, text});
      }
      break;
    case kPlumeParamString:
    case kPlumeParamCustom:
      for (auto [to, from] : {std::pair<wchar_t**, const wchar_t*>{&p->text_value, source->text_value},
                              {&p->default_text, source->default_text}}) {
        if (from == nullptr) continue;
        *to = PlumeHeap_DuplicateString(from);
        if (*to == nullptr) return fail(E_OUTOFMEMORY);
      }
      break;
    default:
      memcpy(p->int_default, source->int_default, sizeof(p->int_default));
      memcpy(p->int_min, source->int_min, sizeof(p->int_min));
      memcpy(p->int_max, source->int_max, sizeof(p->int_max));
      memcpy(p->int_display_min, source->int_display_min, sizeof(p->int_display_min));
      memcpy(p->int_display_max, source->int_display_max, sizeof(p->int_display_max));
      memcpy(p->double_default, source->double_default, sizeof(p->double_default));
      memcpy(p->double_min, source->double_min, sizeof(p->double_min));
      memcpy(p->double_max, source->double_max, sizeof(p->double_max));
      memcpy(p->double_display_min, source->double_display_min, sizeof(p->double_display_min));
      memcpy(p->double_display_max, source->double_display_max, sizeof(p->double_display_max));
      memcpy(p->int_value, source->int_value, sizeof(p->int_value));
      memcpy(p->double_value, source->double_value, sizeof(p->double_value));
      p->increment = source->increment;
      p->digits = source->digits;
      p->double_type = source->double_type;
      p->group_open = source->group_open;
      for (int c = 0; c < 3; ++c) {
        if (source->dimension_labels[c] == nullptr) continue;
        p->dimension_labels[c] = PlumeHeap_DuplicateString(source->dimension_labels[c]);
        if (p->dimension_labels[c] == nullptr) return fail(E_OUTOFMEMORY);
      }
      break;
  }
  if (reset_values) {
    p->ResetToDefault();
  } else if (source->curve != nullptr) {
    p->curve = source->curve->Clone();
    if (p->curve == nullptr) return fail(E_OUTOFMEMORY);
    p->animated = true;
  }
  *status = S_OK;
  return p;
}

// ---- Property reads ----

HRESULT CPlumePlugInParameter::GetStringProperty(const wchar_t* property, int index, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (property_set == nullptr) return E_UNEXPECTED;
  char* ansi = NameToAnsi(property);
  char* text = nullptr;
  const OfxStatus status = property_set->GetString(ansi != nullptr ? ansi : "", index, &text);
  PlumeHeap_FreeAnsi(&ansi);
  if (status != kOfxStatOK) return PlumeStatus_ToHResult(status);
  if (text == nullptr) return S_OK;
  const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  *value = SysAllocStringLen(nullptr, chars > 0 ? static_cast<UINT>(chars - 1) : 0);
  if (*value == nullptr) return E_OUTOFMEMORY;
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, *value, chars);
  return S_OK;
}

HRESULT CPlumePlugInParameter::GetDoubleProperty(const wchar_t* property, int index, double* value) {
  if (property_set == nullptr) return E_UNEXPECTED;
  char* ansi = NameToAnsi(property);
  const OfxStatus status = property_set->GetDouble(ansi != nullptr ? ansi : "", index, value);
  PlumeHeap_FreeAnsi(&ansi);
  return PlumeStatus_ToHResult(status);
}

HRESULT CPlumePlugInParameter::GetIntProperty(const wchar_t* property, int index, int32_t* value) {
  if (property_set == nullptr) return E_UNEXPECTED;
  char* ansi = NameToAnsi(property);
  int got = 0;
  const OfxStatus status = property_set->GetInt(ansi != nullptr ? ansi : "", index, &got);
  PlumeHeap_FreeAnsi(&ansi);
  *value = got;
  return PlumeStatus_ToHResult(status);
}

HRESULT CPlumePlugInParameter::GetPropertyDimension(const wchar_t* property, int32_t* count) {
  if (property_set == nullptr) return E_UNEXPECTED;
  char* ansi = NameToAnsi(property);
  int got = 0;
  const OfxStatus status = property_set->GetDimension(ansi != nullptr ? ansi : "", &got);
  PlumeHeap_FreeAnsi(&ansi);
  *count = got;
  return PlumeStatus_ToHResult(status);
}

// ---- Time ----

double CPlumePlugInParameter::FrameTime(int64_t time) const {
  const double rate = owner != nullptr ? owner->frame_rate : 0.0;
  return static_cast<double>(time) / kPlumeTimeUnitsPerSecond * rate;
}

int64_t CPlumePlugInParameter::UnitsFromFrameTime(double frame_time) const {
  const double rate = owner != nullptr ? owner->frame_rate : 0.0;
  if (rate == 0.0) return 0;
  return static_cast<int64_t>(frame_time * kPlumeTimeUnitsPerSecond / rate);
}

// ---- Limits ----

void CPlumePlugInParameter::ClampInts(const int32_t* in, int32_t* out, int count) const {
  for (int c = 0; c < count; ++c) {
    int32_t v = in[c];
    if (kind == kPlumeParamChoice) {
      const int32_t n = static_cast<int32_t>(options.size());
      v = v < 0 ? 0 : v;
      v = v < n - 1 ? v : n - 1;
    } else if (kind != kPlumeParamBoolean) {
      if (v < int_min[c]) v = int_min[c];
      if (v > int_max[c]) v = int_max[c];
    }
    out[c] = v;
  }
}

void CPlumePlugInParameter::ClampDoubles(const double* in, double* out, int count) const {
  const bool colour = PlumeParamKind_IsColour(kind);
  for (int c = 0; c < count; ++c) {
    double v = in[c];
    if (!std::isnan(v)) {
      const double lo = colour ? 0.0 : double_min[c];
      const double hi = colour ? 1.0 : double_max[c];
      if (v < lo) v = lo;
      if (v > hi) v = hi;
    }
    out[c] = v;
  }
}

void CPlumePlugInParameter::EnsureCurve() {
  if (curve == nullptr) curve = PlumeParamCurve::Create(kind);
  animated = curve != nullptr;
}

// ---- Generic values ----

HRESULT CPlumePlugInParameter::GetInts(int32_t kind_wanted, int32_t* values, int count) {
  for (int c = 0; c < count; ++c) values[c] = 0;
  if (!Accepts(kind_wanted)) return E_FAIL;
  for (int c = 0; c < count; ++c) values[c] = int_value[c];
  return S_OK;
}

HRESULT CPlumePlugInParameter::GetIntsAt(int32_t kind_wanted, int64_t time, int32_t* values, int count) {
  for (int c = 0; c < count; ++c) values[c] = 0;
  if (!Accepts(kind_wanted)) return E_FAIL;
  if (curve != nullptr) {
    curve->EvaluateInts(FrameTime(time), values, count);
  } else {
    for (int c = 0; c < count; ++c) values[c] = int_value[c];
  }
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetInts(int32_t kind_wanted, const int32_t* values, int count) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  ClampInts(values, int_value, count);
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetIntsAt(int32_t kind_wanted, int64_t time, const int32_t* values, int count) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  int32_t clamped[3] = {};
  ClampInts(values, clamped, count);
  EnsureCurve();
  if (curve == nullptr) return E_OUTOFMEMORY;
  curve->SetIntsAt(FrameTime(time), clamped, count);
  return S_OK;
}

HRESULT CPlumePlugInParameter::GetDoubles(int32_t kind_wanted, double* values, int count) {
  PresetDoubles(kind_wanted, values, count);
  if (!Accepts(kind_wanted)) return E_FAIL;
  for (int c = 0; c < count; ++c) values[c] = double_value[c];
  return S_OK;
}

HRESULT CPlumePlugInParameter::GetDoublesAt(int32_t kind_wanted, int64_t time, double* values, int count) {
  PresetDoubles(kind_wanted, values, count);
  if (!Accepts(kind_wanted)) return E_FAIL;
  if (curve != nullptr) {
    curve->EvaluateDoubles(FrameTime(time), values, count);
  } else {
    for (int c = 0; c < count; ++c) values[c] = double_value[c];
  }
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetDoubles(int32_t kind_wanted, const double* values, int count) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  ClampDoubles(values, double_value, count);
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetDoublesAt(int32_t kind_wanted, int64_t time, const double* values, int count) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  double clamped[4] = {};
  ClampDoubles(values, clamped, count);
  EnsureCurve();
  if (curve == nullptr) return E_OUTOFMEMORY;
  curve->SetDoublesAt(FrameTime(time), clamped, count);
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetText(int32_t kind_wanted, const wchar_t* text) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  wchar_t* copy = PlumeHeap_DuplicateString(text);
  if (copy == nullptr) return E_OUTOFMEMORY;
  PlumeHeap_FreeString(&text_value);
  text_value = copy;
  return S_OK;
}

HRESULT CPlumePlugInParameter::SetTextAt(int32_t kind_wanted, int64_t time, const wchar_t* text) {
  if (!Accepts(kind_wanted)) return E_FAIL;
  EnsureCurve();
  if (curve == nullptr) return E_OUTOFMEMORY;
  return curve->SetTextAt(FrameTime(time), text);
}

const wchar_t* CPlumePlugInParameter::TextAt(int32_t kind_wanted, int64_t time, bool at) {
  if (!Accepts(kind_wanted)) return L"";
  const wchar_t* text = nullptr;
  if (at && curve != nullptr) {
    if (curve->EvaluateTextPointer(FrameTime(time), &text) != S_OK) return L"";
  } else {
    text = text_value;
  }
  return text != nullptr ? text : L"";
}

// ---- Typed forms ----

HRESULT CPlumePlugInParameter::GetBoolean(int32_t* v) { return GetInts(kPlumeParamBoolean, v, 1); }
HRESULT CPlumePlugInParameter::GetBooleanAt(int64_t t, int32_t* v) {
  const HRESULT hr = GetIntsAt(kPlumeParamBoolean, t, v, 1);
  return hr == S_OK ? E_NOTIMPL : hr;
}
HRESULT CPlumePlugInParameter::SetBoolean(int32_t v) { return SetInts(kPlumeParamBoolean, &v, 1); }
HRESULT CPlumePlugInParameter::SetBooleanAt(int64_t t, int32_t v) {
  const HRESULT hr = SetIntsAt(kPlumeParamBoolean, t, &v, 1);
  return hr == S_OK ? E_NOTIMPL : hr;
}
HRESULT CPlumePlugInParameter::GetChoice(int32_t* v) { return GetInts(kPlumeParamChoice, v, 1); }
HRESULT CPlumePlugInParameter::GetChoiceAt(int64_t t, int32_t* v) {
  const HRESULT hr = GetIntsAt(kPlumeParamChoice, t, v, 1);
  return hr == S_OK ? E_NOTIMPL : hr;
}
HRESULT CPlumePlugInParameter::SetChoice(int32_t v) { return SetInts(kPlumeParamChoice, &v, 1); }
HRESULT CPlumePlugInParameter::SetChoiceAt(int64_t t, int32_t v) { return SetIntsAt(kPlumeParamChoice, t, &v, 1); }

HRESULT CPlumePlugInParameter::GetRgb(double* r, double* g, double* b) {
  double v[3];
  const HRESULT hr = GetDoubles(kPlumeParamRGB, v, 3);
  *r = v[0], *g = v[1], *b = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::GetRgbAt(int64_t t, double* r, double* g, double* b) {
  double v[3];
  const HRESULT hr = GetDoublesAt(kPlumeParamRGB, t, v, 3);
  *r = v[0], *g = v[1], *b = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::SetRgb(double r, double g, double b) {
  const double v[3] = {r, g, b};
  return SetDoubles(kPlumeParamRGB, v, 3);
}
HRESULT CPlumePlugInParameter::SetRgbAt(int64_t t, double r, double g, double b) {
  const double v[3] = {r, g, b};
  return SetDoublesAt(kPlumeParamRGB, t, v, 3);
}
HRESULT CPlumePlugInParameter::GetRgba(double* r, double* g, double* b, double* a) {
  double v[4];
  const HRESULT hr = GetDoubles(kPlumeParamRGBA, v, 4);
  *r = v[0], *g = v[1], *b = v[2], *a = v[3];
  return hr;
}
HRESULT CPlumePlugInParameter::GetRgbaAt(int64_t t, double* r, double* g, double* b, double* a) {
  double v[4];
  const HRESULT hr = GetDoublesAt(kPlumeParamRGBA, t, v, 4);
  *r = v[0], *g = v[1], *b = v[2], *a = v[3];
  return hr;
}
HRESULT CPlumePlugInParameter::SetRgba(double r, double g, double b, double a) {
  const double v[4] = {r, g, b, a};
  return SetDoubles(kPlumeParamRGBA, v, 4);
}
HRESULT CPlumePlugInParameter::SetRgbaAt(int64_t t, double r, double g, double b, double a) {
  const double v[4] = {r, g, b, a};
  return SetDoublesAt(kPlumeParamRGBA, t, v, 4);
}

HRESULT CPlumePlugInParameter::GetInteger(int32_t* v) { return GetInts(kPlumeParamInteger, v, 1); }
HRESULT CPlumePlugInParameter::GetIntegerAt(int64_t t, int32_t* v) { return GetIntsAt(kPlumeParamInteger, t, v, 1); }
HRESULT CPlumePlugInParameter::SetInteger(int32_t v) { return SetInts(kPlumeParamInteger, &v, 1); }
HRESULT CPlumePlugInParameter::SetIntegerAt(int64_t t, int32_t v) { return SetIntsAt(kPlumeParamInteger, t, &v, 1); }
HRESULT CPlumePlugInParameter::GetInteger2D(int32_t* x, int32_t* y) {
  int32_t v[2];
  const HRESULT hr = GetInts(kPlumeParamInteger2D, v, 2);
  *x = v[0], *y = v[1];
  return hr;
}
HRESULT CPlumePlugInParameter::GetInteger2DAt(int64_t t, int32_t* x, int32_t* y) {
  int32_t v[2];
  const HRESULT hr = GetIntsAt(kPlumeParamInteger2D, t, v, 2);
  *x = v[0], *y = v[1];
  return hr;
}
HRESULT CPlumePlugInParameter::SetInteger2D(int32_t x, int32_t y) {
  const int32_t v[2] = {x, y};
  return SetInts(kPlumeParamInteger2D, v, 2);
}
HRESULT CPlumePlugInParameter::SetInteger2DAt(int64_t t, int32_t x, int32_t y) {
  const int32_t v[2] = {x, y};
  return SetIntsAt(kPlumeParamInteger2D, t, v, 2);
}
HRESULT CPlumePlugInParameter::GetInteger3D(int32_t* x, int32_t* y, int32_t* z) {
  int32_t v[3];
  const HRESULT hr = GetInts(kPlumeParamInteger3D, v, 3);
  *x = v[0], *y = v[1], *z = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::GetInteger3DAt(int64_t t, int32_t* x, int32_t* y, int32_t* z) {
  int32_t v[3];
  const HRESULT hr = GetIntsAt(kPlumeParamInteger3D, t, v, 3);
  *x = v[0], *y = v[1], *z = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::SetInteger3D(int32_t x, int32_t y, int32_t z) {
  const int32_t v[3] = {x, y, z};
  return SetInts(kPlumeParamInteger3D, v, 3);
}
HRESULT CPlumePlugInParameter::SetInteger3DAt(int64_t t, int32_t x, int32_t y, int32_t z) {
  const int32_t v[3] = {x, y, z};
  return SetIntsAt(kPlumeParamInteger3D, t, v, 3);
}

HRESULT CPlumePlugInParameter::GetDouble(double* v) { return GetDoubles(kPlumeParamDouble, v, 1); }
HRESULT CPlumePlugInParameter::GetDoubleAt(int64_t t, double* v) { return GetDoublesAt(kPlumeParamDouble, t, v, 1); }
HRESULT CPlumePlugInParameter::SetDouble(double v) { return SetDoubles(kPlumeParamDouble, &v, 1); }
HRESULT CPlumePlugInParameter::SetDoubleAt(int64_t t, double v) { return SetDoublesAt(kPlumeParamDouble, t, &v, 1); }
HRESULT CPlumePlugInParameter::GetDouble2D(double* x, double* y) {
  double v[2];
  const HRESULT hr = GetDoubles(kPlumeParamDouble2D, v, 2);
  *x = v[0], *y = v[1];
  return hr;
}
HRESULT CPlumePlugInParameter::GetDouble2DAt(int64_t t, double* x, double* y) {
  double v[2];
  const HRESULT hr = GetDoublesAt(kPlumeParamDouble2D, t, v, 2);
  *x = v[0], *y = v[1];
  return hr;
}
HRESULT CPlumePlugInParameter::SetDouble2D(double x, double y) {
  const double v[2] = {x, y};
  return SetDoubles(kPlumeParamDouble2D, v, 2);
}
HRESULT CPlumePlugInParameter::SetDouble2DAt(int64_t t, double x, double y) {
  const double v[2] = {x, y};
  return SetDoublesAt(kPlumeParamDouble2D, t, v, 2);
}
HRESULT CPlumePlugInParameter::GetDouble3D(double* x, double* y, double* z) {
  double v[3];
  const HRESULT hr = GetDoubles(kPlumeParamDouble3D, v, 3);
  *x = v[0], *y = v[1], *z = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::GetDouble3DAt(int64_t t, double* x, double* y, double* z) {
  double v[3];
  const HRESULT hr = GetDoublesAt(kPlumeParamDouble3D, t, v, 3);
  *x = v[0], *y = v[1], *z = v[2];
  return hr;
}
HRESULT CPlumePlugInParameter::SetDouble3D(double x, double y, double z) {
  const double v[3] = {x, y, z};
  return SetDoubles(kPlumeParamDouble3D, v, 3);
}
HRESULT CPlumePlugInParameter::SetDouble3DAt(int64_t t, double x, double y, double z) {
  const double v[3] = {x, y, z};
  return SetDoublesAt(kPlumeParamDouble3D, t, v, 3);
}

namespace {
HRESULT CopyOut(const wchar_t* text, wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) {
    wcsncpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = L'\0';
  }
  return S_OK;
}
}  // namespace

HRESULT CPlumePlugInParameter::GetString(wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = L'\0';
  if (!Accepts(kPlumeParamString)) return E_FAIL;
  return CopyOut(TextAt(kPlumeParamString, 0, false), buffer, size);
}
HRESULT CPlumePlugInParameter::GetStringAt(int64_t t, wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = L'\0';
  if (!Accepts(kPlumeParamString)) return E_FAIL;
  return CopyOut(TextAt(kPlumeParamString, t, true), buffer, size);
}
const wchar_t* CPlumePlugInParameter::GetStringText() { return TextAt(kPlumeParamString, 0, false); }
const wchar_t* CPlumePlugInParameter::GetStringTextAt(int64_t t) { return TextAt(kPlumeParamString, t, true); }
HRESULT CPlumePlugInParameter::SetString(const wchar_t* text) { return SetText(kPlumeParamString, text); }
HRESULT CPlumePlugInParameter::SetStringAt(int64_t t, const wchar_t* text) { return SetTextAt(kPlumeParamString, t, text); }
HRESULT CPlumePlugInParameter::GetCustom(wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = L'\0';
  if (!Accepts(kPlumeParamCustom)) return E_FAIL;
  return CopyOut(TextAt(kPlumeParamCustom, 0, false), buffer, size);
}
HRESULT CPlumePlugInParameter::GetCustomAt(int64_t t, wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = L'\0';
  if (!Accepts(kPlumeParamCustom)) return E_FAIL;
  return CopyOut(TextAt(kPlumeParamCustom, t, true), buffer, size);
}
const wchar_t* CPlumePlugInParameter::GetCustomText() { return TextAt(kPlumeParamCustom, 0, false); }
const wchar_t* CPlumePlugInParameter::GetCustomTextAt(int64_t t) { return TextAt(kPlumeParamCustom, t, true); }
HRESULT CPlumePlugInParameter::SetCustom(const wchar_t* text) { return SetText(kPlumeParamCustom, text); }
HRESULT CPlumePlugInParameter::SetCustomAt(int64_t t, const wchar_t* text) { return SetTextAt(kPlumeParamCustom, t, text); }

const char* CPlumePlugInParameter::HandOutAnsi(const wchar_t* text) {
  PlumeHeap_FreeAnsi(&ansi_copy);
  ansi_copy = PlumeDupWideToAnsi(text != nullptr ? text : L"");
  return ansi_copy != nullptr ? ansi_copy : "";
}

// ---- Other operations ----

void CPlumePlugInParameter::ResetToDefault() {
  const int n = PlumeParamKind_Components(kind);
  if (IsIntShape(kind)) {
    for (int c = 0; c < n; ++c) int_value[c] = int_default[c];
  } else if (PlumeParamKind_IsColour(kind) || PlumeParamKind_IsDouble(kind)) {
    for (int c = 0; c < n; ++c) double_value[c] = double_default[c];
  } else if (PlumeParamKind_IsText(kind)) {
    SetText(kind, default_text != nullptr ? default_text : L"");
  }
}

void CPlumePlugInParameter::SetKeyAtTime(int64_t time) {
  const int n = PlumeParamKind_Components(kind);
  if (IsIntShape(kind)) {
    SetIntsAt(kind, time, int_value, n);
  } else if (PlumeParamKind_IsColour(kind) || PlumeParamKind_IsDouble(kind)) {
    SetDoublesAt(kind, time, double_value, n);
  } else if (PlumeParamKind_IsText(kind)) {
    SetTextAt(kind, time, text_value != nullptr ? text_value : L"");
  }
}

void CPlumePlugInParameter::DeleteAnimation() {
  delete curve;
  curve = nullptr;
  animated = false;
}

uint32_t CPlumePlugInParameter::ValuePartSize() const {
  if (kind == kPlumeParamGroup) return 4;
  if (PlumeParamKind_IsText(kind)) return PlumeStream_TextFieldSize(text_value);
  const int n = PlumeParamKind_Components(kind);
  if (IsIntShape(kind)) return static_cast<uint32_t>(n * sizeof(int32_t));
  return static_cast<uint32_t>(n * sizeof(double));
}

void CPlumePlugInParameter::GetRecordSize(uint32_t* bytes) const {
  if ((flags & kPlumeParamPersistent) == 0) return;
  *bytes += ValuePartSize() + PlumeParamCurve::ListSize(curve, kind);
}

HRESULT CPlumePlugInParameter::WriteRecord(IStream* stream) const {
  if ((flags & kPlumeParamPersistent) == 0) return S_OK;
  HRESULT hr = S_OK;
  const int n = PlumeParamKind_Components(kind);
  if (kind == kPlumeParamGroup) {
    hr = PlumeStream_Write(stream, &group_open, sizeof(group_open));
  } else if (PlumeParamKind_IsText(kind)) {
    hr = PlumeStream_WriteText(stream, text_value);
  } else if (IsIntShape(kind)) {
    hr = PlumeStream_Write(stream, int_value, static_cast<uint32_t>(n * sizeof(int32_t)));
  } else if (n > 0) {
    hr = PlumeStream_Write(stream, double_value, static_cast<uint32_t>(n * sizeof(double)));
  }
  if (hr != S_OK) return hr;
  return PlumeParamCurve::WriteKeys(curve, kind, stream);
}

HRESULT CPlumePlugInParameter::ReadRecord(IStream* stream) {
  if ((flags & kPlumeParamPersistent) == 0) return S_OK;
  HRESULT hr = S_OK;
  const int n = PlumeParamKind_Components(kind);
  if (kind == kPlumeParamGroup) {
    int32_t open = 0;
    hr = PlumeStream_Read(stream, &open, sizeof(open));
    if (hr == S_OK) group_open = open;
  } else if (PlumeParamKind_IsText(kind)) {
    wchar_t* text = nullptr;
    hr = PlumeStream_ReadText(stream, &text);
    if (hr == S_OK) {
      PlumeHeap_FreeString(&text_value);
      text_value = text;
    } else {
      PlumeHeap_FreeString(&text);
    }
  } else if (IsIntShape(kind)) {
    int32_t read[3] = {};
    hr = PlumeStream_Read(stream, read, static_cast<uint32_t>(n * sizeof(int32_t)));
    if (hr == S_OK) memcpy(int_value, read, static_cast<size_t>(n) * sizeof(int32_t));
  } else if (n > 0) {
    double read[4] = {};
    hr = PlumeStream_Read(stream, read, static_cast<uint32_t>(n * sizeof(double)));
    // A value that is no number is damage: the parameter keeps the one it has.
    const bool numbers = std::all_of(read, read + n, [](double v) { return std::isfinite(v); });
    if (hr == S_OK && !numbers) RecordRepairs_Note();
    if (hr == S_OK && numbers) memcpy(double_value, read, static_cast<size_t>(n) * sizeof(double));
  }
  if (FAILED(hr)) return hr;
  hr = PlumeParamCurve::ReadKeys(kind, stream, &curve);
  animated = curve != nullptr;
  return hr;
}

void CPlumePlugInParameter::SetLabel(const wchar_t* text) { PlumeHeap_ReplaceString(&label, text); }
void CPlumePlugInParameter::SetHint(const wchar_t* text) { PlumeHeap_ReplaceString(&hint, text); }

void CPlumePlugInParameter::SetChoiceOptionLabel(int index, const wchar_t* text) {
  if (kind != kPlumeParamChoice || index < 0 || static_cast<size_t>(index) >= options.size()) return;
  PlumeHeap_ReplaceString(&options[static_cast<size_t>(index)].text, text);
}
