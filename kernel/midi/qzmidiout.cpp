/*
 * Gives outputs their default answers and the shared part of a named port. The base's getters
 * clear the caller's result before answering E_NOTIMPL, so a caller that ignores the code does not
 * read an uninitialized value. QzMidiNamedOutput replaces those for identity and name and adds
 * interface lookup and deletion at the last reference.
 */
#include "kernel/midi/qzmidiout.h"

const IID IID_IMIDIOut = {0x898650fb, 0xc878, 0x11d0, {0x96, 0xb5, 0xa0, 0xf6, 0x57, 0x00, 0x00, 0x00}};

HRESULT QzMidiOutBase::GetPortObject(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetIdentity(GUID* identity) {
  if (identity) *identity = GUID_NULL;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetName(wchar_t* buffer, int32_t capacity) {
  if (buffer && capacity > 0) buffer[0] = L'\0';
  return E_NOTIMPL;
}

// Answers -1 rather than 0, as GetPortKind does by default.
HRESULT QzMidiOutBase::GetDriverModel(int32_t* model) {
  if (model) *model = -1;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetContextList(void** list) {
  if (list) *list = nullptr;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetLatency(int64_t* latency) {
  if (latency) *latency = 0;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetPatchMap(void** map) {
  if (map) *map = nullptr;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetDevice(IUnknown** device) {
  if (device) *device = nullptr;
  return E_NOTIMPL;
}

HRESULT QzMidiOutBase::GetThruSource(IUnknown** source) {
  if (source) *source = nullptr;
  return E_NOTIMPL;
}

HRESULT QzMidiNamedOutput::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMIDIOut)) return E_NOINTERFACE;
  *out = static_cast<IMIDIOut*>(this);
  AddRef();
  return S_OK;
}

ULONG QzMidiNamedOutput::Release() {
  // The count is kept in a local because the object is gone after the delete.
  const LONG left = DropReference();
  if (!left) delete this;
  return ULONG(left);
}

HRESULT QzMidiNamedOutput::GetIdentity(GUID* identity) {
  if (!identity) return E_POINTER;
  *identity = identity_;
  return S_OK;
}

HRESULT QzMidiNamedOutput::GetName(wchar_t* buffer, int32_t capacity) {
  if (!buffer) return E_POINTER;
  // `capacity` counts characters with the terminator: a name of 7 needs at least 8.
  if (capacity <= int32_t(name_.size())) return E_INVALIDARG;
  wcscpy_s(buffer, size_t(capacity), name_.c_str());
  return S_OK;
}
