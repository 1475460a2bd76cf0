// The interfaces the managed side binds to by slot order: a face is an
// interface table of plain functions (IUnknown's three first) and the script
// object it belongs to, so that QueryInterface on a script object hands out
// the same object through another table. Each slot hands its call on to the
// object's member that already does the work (SlotCall); a slot with no such
// member answers E_NOTIMPL.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>

#include "scripting/objectbase.h"

// One slot of a table; each is cast back to its own signature by the caller.
using ScriptSlot = void (*)();

struct ScriptSlotFace {
  const ScriptSlot* slots;  // must stay first: the interface pointer points here
  ScriptObject* owner;
};

template <class Fn>
ScriptSlot AsSlot(Fn fn) {
  return reinterpret_cast<ScriptSlot>(fn);
}

// Slots 0 to 2 of every face, forwarded to the owner (one identity: IUnknown
// is always the owner's IDispatch).
HRESULT STDMETHODCALLTYPE ScriptSlot_QueryInterface(ScriptSlotFace* face, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE ScriptSlot_AddRef(ScriptSlotFace* face);
ULONG STDMETHODCALLTYPE ScriptSlot_Release(ScriptSlotFace* face);
// A slot kept for its place: E_NOTIMPL whatever its arguments (one calling
// convention on x64, the caller cleans up).
HRESULT STDMETHODCALLTYPE ScriptSlot_NotImplemented();

// One call of a member on behalf of a slot: arguments added in the member's
// order, then Run with the slot's out pointer (null: E_POINTER, before the
// member runs; the out is cleared first and filled on success).
class SlotCall {
 public:
  SlotCall(ScriptSlotFace* face, const wchar_t* member, WORD kind = DISPATCH_METHOD)
      : owner_(face->owner), member_(member), kind_(kind) {}
  SlotCall(ScriptObject* owner, const wchar_t* member, WORD kind = DISPATCH_METHOD)
      : owner_(owner), member_(member), kind_(kind) {}
  ~SlotCall();
  SlotCall(const SlotCall&) = delete;
  SlotCall& operator=(const SlotCall&) = delete;

  SlotCall& Long(LONG value);
  SlotCall& Int64(int64_t value);
  SlotCall& Double(double value);
  SlotCall& Bool(LONG value);
  SlotCall& Text(BSTR text);  // copied; null as empty
  SlotCall& Object(IUnknown* object);  // its IDispatch, or nothing

  HRESULT Run();
  HRESULT Run(LONG* out);  // a yes/no member reads 1 or 0
  HRESULT Run(int64_t* out);
  HRESULT Run(double* out);
  HRESULT Run(float* out);
  HRESULT Run(BSTR* out);  // a member with no text gives a null BSTR
  // The object the member made, queried for `iid` (its own reference dropped).
  HRESULT Run(REFIID iid, void** out);

 private:
  HRESULT Call(VARIANT* result);
  ScriptObject* owner_;
  const wchar_t* member_;
  WORD kind_;
  VARIANT args_[kMaxMemberArgs] = {};
  UINT count_ = 0;
};

// The property put of a member.
inline SlotCall SlotPut(ScriptSlotFace* face, const wchar_t* member) {
  return SlotCall(face, member, DISPATCH_PROPERTYPUT);
}
