#include "scripting/slotface.h"

#include <cmath>

HRESULT STDMETHODCALLTYPE ScriptSlot_QueryInterface(ScriptSlotFace* face, REFIID iid, void** out) {
  return face->owner->QueryInterface(iid, out);
}

ULONG STDMETHODCALLTYPE ScriptSlot_AddRef(ScriptSlotFace* face) { return face->owner->AddRef(); }

ULONG STDMETHODCALLTYPE ScriptSlot_Release(ScriptSlotFace* face) { return face->owner->Release(); }

HRESULT STDMETHODCALLTYPE ScriptSlot_NotImplemented() { return E_NOTIMPL; }

SlotCall::~SlotCall() {
  for (UINT i = 0; i < count_; ++i) VariantClear(&args_[i]);
}

SlotCall& SlotCall::Long(LONG value) {
  if (count_ < kMaxMemberArgs) {
    V_VT(&args_[count_]) = VT_I4;
    V_I4(&args_[count_++]) = value;
  }
  return *this;
}

SlotCall& SlotCall::Int64(int64_t value) {
  if (count_ < kMaxMemberArgs) {
    V_VT(&args_[count_]) = VT_I8;
    V_I8(&args_[count_++]) = value;
  }
  return *this;
}

SlotCall& SlotCall::Double(double value) {
  if (count_ < kMaxMemberArgs) {
    V_VT(&args_[count_]) = VT_R8;
    V_R8(&args_[count_++]) = value;
  }
  return *this;
}

SlotCall& SlotCall::Bool(LONG value) {
  if (count_ < kMaxMemberArgs) {
    V_VT(&args_[count_]) = VT_BOOL;
    V_BOOL(&args_[count_++]) = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return *this;
}

SlotCall& SlotCall::Text(BSTR text) {
  if (count_ < kMaxMemberArgs) {
    V_VT(&args_[count_]) = VT_BSTR;
    V_BSTR(&args_[count_++]) = SysAllocStringLen(text, text ? SysStringLen(text) : 0);
  }
  return *this;
}

SlotCall& SlotCall::Object(IUnknown* object) {
  if (count_ < kMaxMemberArgs) {
    IDispatch* dispatch = nullptr;
    if (object) object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    V_VT(&args_[count_]) = VT_DISPATCH;
    V_DISPATCH(&args_[count_++]) = dispatch;
  }
  return *this;
}

HRESULT SlotCall::Call(VARIANT* result) {
  // A text that could not be copied is refused rather than read as empty.
  for (UINT i = 0; i < count_; ++i)
    if (V_VT(&args_[i]) == VT_BSTR && !V_BSTR(&args_[i])) return E_OUTOFMEMORY;
  return owner_->CallMember(member_, kind_, args_, count_, result);
}

HRESULT SlotCall::Run() {
  VARIANT result;
  const HRESULT hr = Call(&result);
  VariantClear(&result);
  return hr;
}

HRESULT SlotCall::Run(LONG* out) {
  if (!out) return E_POINTER;
  *out = 0;
  VARIANT result;
  HRESULT hr = Call(&result);
  if (SUCCEEDED(hr)) {
    if (V_VT(&result) == VT_BOOL) *out = V_BOOL(&result) != VARIANT_FALSE ? 1 : 0;
    else if (V_VT(&result) == VT_R8) *out = static_cast<LONG>(std::llround(V_R8(&result)));
    else if (V_VT(&result) == VT_I4) *out = V_I4(&result);
  }
  VariantClear(&result);
  return hr;
}

HRESULT SlotCall::Run(int64_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  VARIANT result;
  const HRESULT hr = Call(&result);
  // Members hand times to scripts as doubles, exact up to 2^53 units.
  if (SUCCEEDED(hr) && V_VT(&result) == VT_R8) *out = std::llround(V_R8(&result));
  if (SUCCEEDED(hr) && V_VT(&result) == VT_I4) *out = V_I4(&result);
  VariantClear(&result);
  return hr;
}

HRESULT SlotCall::Run(double* out) {
  if (!out) return E_POINTER;
  *out = 0;
  VARIANT result;
  const HRESULT hr = Call(&result);
  if (SUCCEEDED(hr) && V_VT(&result) == VT_R8) *out = V_R8(&result);
  if (SUCCEEDED(hr) && V_VT(&result) == VT_I4) *out = V_I4(&result);
  VariantClear(&result);
  return hr;
}

HRESULT SlotCall::Run(float* out) {
  if (!out) return E_POINTER;
  double value = 0;
  const HRESULT hr = Run(&value);
  *out = static_cast<float>(value);
  return hr;
}

HRESULT SlotCall::Run(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  VARIANT result;
  const HRESULT hr = Call(&result);
  if (SUCCEEDED(hr) && V_VT(&result) == VT_BSTR) {
    *out = V_BSTR(&result);  // the caller's now
    V_VT(&result) = VT_EMPTY;
  }
  VariantClear(&result);
  return hr;
}

HRESULT SlotCall::Run(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  VARIANT result;
  HRESULT hr = Call(&result);
  if (SUCCEEDED(hr)) {
    IDispatch* made = V_VT(&result) == VT_DISPATCH ? V_DISPATCH(&result) : nullptr;
    hr = made ? made->QueryInterface(iid, out) : E_FAIL;
  }
  VariantClear(&result);
  return hr;
}
