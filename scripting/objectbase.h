// The common base of the script objects: one reference count, IUnknown and
// IDispatch with one identity, members found by name in the object's own
// table, and failures handed to the script engine as exceptions carrying
// the HRESULT and its text (a JScript `catch` sees the code in e.number).
// Every object keeps a reference on the root object it was made by.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>

class ScriptRoot;

// One member of an object: its name as scripts spell it (matched without
// regard to case) and its dispatch id.
struct ScriptMember {
  const wchar_t* name;
  DISPID id;
};

// The arguments of one call in the order the script wrote them.
class ScriptArgs {
 public:
  explicit ScriptArgs(const DISPPARAMS* params) : params_(params) {}
  UINT Count() const { return params_ ? params_->cArgs : 0; }
  bool Has(UINT index) const;
  // DISP_E_PARAMNOTFOUND for a missing argument, DISP_E_TYPEMISMATCH for one
  // that does not convert.
  HRESULT Long(UINT index, LONG* out) const;
  HRESULT Int64(UINT index, int64_t* out) const;
  HRESULT Double(UINT index, double* out) const;
  HRESULT Bool(UINT index, bool* out) const;
  // The text as a new BSTR the caller frees.
  HRESULT Text(UINT index, BSTR* out) const;
  // A missing argument, null, empty or an object reference to nothing (VBScript's Nothing).
  bool IsNothing(UINT index) const;
  // An object argument (referenced; the caller releases it); DISP_E_TYPEMISMATCH for anything else.
  HRESULT Object(UINT index, IDispatch** out) const;
  // The arguments from `first` on as a call of their own (a property's new
  // value stays the last); `storage` holds the parameters the answer reads.
  ScriptArgs From(UINT first, DISPPARAMS* storage) const;

 private:
  HRESULT Converted(UINT index, VARTYPE type, VARIANT* out) const;
  const DISPPARAMS* params_;
};

// Result helpers for Call.
HRESULT ScriptResult_Long(VARIANT* result, LONG value);
HRESULT ScriptResult_Int64(VARIANT* result, int64_t value);
HRESULT ScriptResult_Double(VARIANT* result, double value);
HRESULT ScriptResult_Bool(VARIANT* result, bool value);
HRESULT ScriptResult_Text(VARIANT* result, const wchar_t* text);  // null gives the empty text
// Takes the object's reference (null: VT_EMPTY).
HRESULT ScriptResult_Object(VARIANT* result, IDispatch* object);

class ScriptObject : public IDispatch {
 public:
  // Live objects of every kind, for the leak checks of the tests.
  static LONG LiveCount();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

  // The dispatch id of a member name, or DISPID_UNKNOWN.
  DISPID FindMember(const wchar_t* name) const;
  ScriptRoot* Root() const { return root_; }
  // A member called by name with its arguments in the script's order, as the
  // slot tables hand their calls on (no engine exception is made; an unknown
  // name answers E_NOTIMPL).
  HRESULT CallMember(const wchar_t* name, WORD kind, VARIANT* args, UINT count, VARIANT* result);

 protected:
  // Takes a reference on the root (null for the root itself).
  explicit ScriptObject(ScriptRoot* root);
  virtual ~ScriptObject();
  virtual const ScriptMember* Members(int* count) const = 0;
  // flags: DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT.
  // `result` may be null when the script ignores the value.
  virtual HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) = 0;
  // A change made through the object: the root's MarkModified.
  HRESULT NotifyChange();

 private:
  LONG references_ = 1;
  ScriptRoot* root_;
};

// The members' dispatch ids start here so that no id is the reserved 0.
constexpr DISPID kFirstMemberId = 100;
// The most arguments a member takes.
constexpr UINT kMaxMemberArgs = 8;
