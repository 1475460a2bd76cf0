// Reference counting and the one-interface lookup shared by the kernel's small
// COM objects.
#pragma once

#include <windows.h>
#include <unknwn.h>

// A count that starts at 1 and deletes the object when it reaches 0.
class QzRefCounted {
 protected:
  virtual ~QzRefCounted() = default;
  ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Drop() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  volatile LONG refs_ = 1;
};

// Answers IUnknown and `id` with `self`, referenced; E_NOINTERFACE otherwise.
template <class Interface>
HRESULT QzAnswerInterface(Interface* self, REFIID iid, REFIID id, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != id) return E_NOINTERFACE;
  *out = self;
  self->AddRef();
  return S_OK;
}
