#include "scripting/render/renderoptions.h"

namespace {

// Each choice the object may name and the option it sets.
struct ScriptRenderChoice {
  const wchar_t* name;
  bool ScriptRenderOptions::*option;
};
constexpr ScriptRenderChoice kScriptRenderChoices[] = {
    {L"StretchToFrame", &ScriptRenderOptions::stretchToFrame},
    {L"LoopRegionOnly", &ScriptRenderOptions::loopRegionOnly},
    {L"EmbedProjectPath", &ScriptRenderOptions::embedProjectPath},
    {L"Wait", &ScriptRenderOptions::wait},
};

// The object's property of that name as a truth value; S_FALSE (and `out`
// untouched) when the object has no such property.
HRESULT ReadTruth(IDispatch* object, const wchar_t* name, bool* out) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) return S_FALSE;
  if (FAILED(hr)) return hr;
  DISPPARAMS none = {};
  VARIANT value;
  VariantInit(&value);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  if (hr == DISP_E_MEMBERNOTFOUND) return S_FALSE;
  if (FAILED(hr)) return hr;
  // Only a truth value or a number: a text such as "no" would read as true.
  const VARTYPE type = V_VT(&value);
  const bool truth = type == VT_BOOL || type == VT_I1 || type == VT_I2 || type == VT_I4 || type == VT_I8 ||
                     type == VT_UI1 || type == VT_UI2 || type == VT_UI4 || type == VT_UI8 || type == VT_INT ||
                     type == VT_UINT || type == VT_R4 || type == VT_R8;
  VARIANT converted;
  VariantInit(&converted);
  hr = truth ? VariantChangeType(&converted, &value, 0, VT_BOOL) : DISP_E_TYPEMISMATCH;
  if (SUCCEEDED(hr)) *out = V_BOOL(&converted) != VARIANT_FALSE;
  VariantClear(&converted);
  VariantClear(&value);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT ScriptRenderOptions_Read(IDispatch* object, ScriptRenderOptions* options) {
  if (!options) return E_POINTER;
  *options = ScriptRenderOptions{};
  if (!object) return S_OK;
  for (const ScriptRenderChoice& choice : kScriptRenderChoices) {
    const HRESULT hr = ReadTruth(object, choice.name, &(options->*choice.option));
    if (FAILED(hr)) {
      *options = ScriptRenderOptions{};
      return hr;
    }
  }
  return S_OK;
}
