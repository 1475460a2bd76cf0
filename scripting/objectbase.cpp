#include "scripting/objectbase.h"

#include <oleauto.h>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "scripting/application.h"
#include "scripting/runcancel.h"

namespace {

LONG g_liveObjects = 0;

}  // namespace

bool ScriptArgs::Has(UINT index) const {
  if (index >= Count()) return false;
  const VARIANT& v = params_->rgvarg[params_->cArgs - 1 - index];
  // An argument left out in the middle of a VBScript call comes as "missing".
  return !(V_VT(&v) == VT_ERROR && V_ERROR(&v) == DISP_E_PARAMNOTFOUND) && V_VT(&v) != VT_EMPTY;
}

ScriptArgs ScriptArgs::From(UINT first, DISPPARAMS* storage) const {
  *storage = DISPPARAMS{};
  // DISPPARAMS holds the arguments last first: the first ones are at its end.
  if (first < Count()) *storage = DISPPARAMS{params_->rgvarg, params_->rgdispidNamedArgs, Count() - first, params_->cNamedArgs};
  return ScriptArgs(storage);
}

bool ScriptArgs::IsNothing(UINT index) const {
  if (!Has(index)) return true;
  const VARIANT* in = &params_->rgvarg[params_->cArgs - 1 - index];
  if (V_VT(in) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(in)) in = V_VARIANTREF(in);
  return V_VT(in) == VT_NULL || V_VT(in) == VT_EMPTY || (V_VT(in) == VT_DISPATCH && !V_DISPATCH(in));
}

HRESULT ScriptArgs::Converted(UINT index, VARTYPE type, VARIANT* out) const {
  VariantInit(out);
  if (!Has(index)) return DISP_E_PARAMNOTFOUND;
  VARIANT* in = &params_->rgvarg[params_->cArgs - 1 - index];
  const HRESULT hr = VariantChangeType(out, in, 0, type);
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT ScriptArgs::Long(UINT index, LONG* out) const {
  VARIANT v;
  const HRESULT hr = Converted(index, VT_I4, &v);
  if (SUCCEEDED(hr)) *out = V_I4(&v);
  return hr;
}

HRESULT ScriptArgs::Int64(UINT index, int64_t* out) const {
  VARIANT v;
  const HRESULT hr = Converted(index, VT_I8, &v);
  if (SUCCEEDED(hr)) *out = V_I8(&v);
  return hr;
}

HRESULT ScriptArgs::Double(UINT index, double* out) const {
  VARIANT v;
  const HRESULT hr = Converted(index, VT_R8, &v);
  if (SUCCEEDED(hr)) *out = V_R8(&v);
  return hr;
}

HRESULT ScriptArgs::Bool(UINT index, bool* out) const {
  VARIANT v;
  const HRESULT hr = Converted(index, VT_BOOL, &v);
  if (SUCCEEDED(hr)) *out = V_BOOL(&v) != VARIANT_FALSE;
  return hr;
}

HRESULT ScriptArgs::Text(UINT index, BSTR* out) const {
  *out = nullptr;
  VARIANT v;
  const HRESULT hr = Converted(index, VT_BSTR, &v);
  if (SUCCEEDED(hr)) *out = V_BSTR(&v);  // the converted copy is the caller's
  return hr;
}

HRESULT ScriptArgs::Object(UINT index, IDispatch** out) const {
  *out = nullptr;
  if (!Has(index)) return DISP_E_PARAMNOTFOUND;
  const VARIANT* in = &params_->rgvarg[params_->cArgs - 1 - index];
  // VBScript hands a variable over by reference.
  if (V_VT(in) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(in)) in = V_VARIANTREF(in);
  IDispatch* object = nullptr;
  if (V_VT(in) == VT_DISPATCH) object = V_DISPATCH(in);
  else if (V_VT(in) == (VT_DISPATCH | VT_BYREF) && V_DISPATCHREF(in)) object = *V_DISPATCHREF(in);
  if (!object) return DISP_E_TYPEMISMATCH;
  *out = object;
  (*out)->AddRef();
  return S_OK;
}

HRESULT ScriptResult_Long(VARIANT* result, LONG value) {
  if (!result) return S_OK;
  V_VT(result) = VT_I4;
  V_I4(result) = value;
  return S_OK;
}

HRESULT ScriptResult_Int64(VARIANT* result, int64_t value) {
  if (!result) return S_OK;
  // Scripts count in doubles: times up to 2^53 units stay exact.
  V_VT(result) = VT_R8;
  V_R8(result) = static_cast<double>(value);
  return S_OK;
}

HRESULT ScriptResult_Double(VARIANT* result, double value) {
  if (!result) return S_OK;
  V_VT(result) = VT_R8;
  V_R8(result) = value;
  return S_OK;
}

HRESULT ScriptResult_Bool(VARIANT* result, bool value) {
  if (!result) return S_OK;
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ScriptResult_Text(VARIANT* result, const wchar_t* text) {
  if (!result) return S_OK;
  BSTR copy = SysAllocString(text ? text : L"");
  if (!copy) return E_OUTOFMEMORY;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = copy;
  return S_OK;
}

HRESULT ScriptResult_Object(VARIANT* result, IDispatch* object) {
  if (!result) {
    if (object) object->Release();
    return S_OK;
  }
  V_VT(result) = object ? VT_DISPATCH : VT_EMPTY;
  if (object) V_DISPATCH(result) = object;
  return S_OK;
}

LONG ScriptObject::LiveCount() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

ScriptObject::ScriptObject(ScriptRoot* root) : root_(root) {
  if (root_) root_->AddRef();
  InterlockedIncrement(&g_liveObjects);
}

ScriptObject::~ScriptObject() {
  if (root_) root_->Release();
  InterlockedDecrement(&g_liveObjects);
}

STDMETHODIMP ScriptObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ScriptObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) ScriptObject::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP ScriptObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP ScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

DISPID ScriptObject::FindMember(const wchar_t* name) const {
  if (!name) return DISPID_UNKNOWN;
  int count = 0;
  const ScriptMember* members = Members(&count);
  for (int i = 0; i < count; ++i) {
    if (lstrcmpiW(members[i].name, name) == 0) return members[i].id;
  }
  return DISPID_UNKNOWN;
}

STDMETHODIMP ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    // Only the member's own name is looked up; named arguments are not offered.
    ids[i] = i == 0 ? FindMember(names[i]) : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

STDMETHODIMP ScriptObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT* argumentError) {
  if (argumentError) *argumentError = 0;
  int count = 0;
  const ScriptMember* members = Members(&count);
  bool known = false;
  for (int i = 0; i < count && !known; ++i) known = members[i].id == id;
  if (!known) return DISP_E_MEMBERNOTFOUND;
  if (result) VariantInit(result);
  // A property read written as a call (VBScript's "x = o.Name()") reads it.
  const WORD kind = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? DISPATCH_PROPERTYPUT
                    : (flags & DISPATCH_METHOD)                                ? DISPATCH_METHOD
                                                                               : DISPATCH_PROPERTYGET;
  // Esc during a run ends it at the script's next call.
  const HRESULT hr = ScriptRoot::RunningCount() > 0 && ScriptCancel_Requested() ? QZ_E_CANCELLED
                                                                                : Call(id, kind, ScriptArgs(params), result);
  if (SUCCEEDED(hr) || hr == DISP_E_PARAMNOTFOUND || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_MEMBERNOTFOUND ||
      !exception) {
    return hr;
  }
  // The script sees the model's code with its text.
  ZeroMemory(exception, sizeof(*exception));
  exception->scode = hr;
  exception->bstrSource = SysAllocString(L"Tavro");
  const std::wstring text = QzErrorHandler_CodeText(hr);
  exception->bstrDescription = SysAllocString(text.c_str());
  return DISP_E_EXCEPTION;
}

HRESULT ScriptObject::NotifyChange() { return root_ ? root_->MarkModified() : S_OK; }

HRESULT ScriptObject::CallMember(const wchar_t* name, WORD kind, VARIANT* args, UINT count, VARIANT* result) {
  const DISPID id = FindMember(name);
  if (id == DISPID_UNKNOWN) return E_NOTIMPL;
  // DISPPARAMS holds the arguments last first.
  VARIANT reversed[kMaxMemberArgs];
  if (count > kMaxMemberArgs) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  DISPPARAMS params{reversed, nullptr, count, 0};
  if (result) VariantInit(result);
  return Call(id, kind, ScriptArgs(&params), result);
}
