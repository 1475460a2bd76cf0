// The one reference count of the program's objects, and the QueryInterface
// over a list of interface ids that its COM-style classes share.
//
// QzRefCounted: a thread-safe count (1 at construction unless the class says
// otherwise) whose last release calls LastRelease, which deletes the object
// unless the class has more to do first (a stream tells its file it is gone).
//
// QzComObject<Interface, Ids...>: Interface's IUnknown on that count;
// QueryInterface answers IUnknown and the listed ids with the Interface face.
// QzComFace<Base, Face, FaceId> adds a further face that answers FaceId and
// shares Base's count; Base answers every other id.
//
// QzAnswerInterface: the same lookup for a class that counts with QzRefCounted
// but answers its ids itself (several faces, ids chosen at run time).
#pragma once

#include <windows.h>
#include <unknwn.h>

class QzRefCounted {
 public:
  QzRefCounted(const QzRefCounted&) = delete;
  QzRefCounted& operator=(const QzRefCounted&) = delete;
  LONG RefCount() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&refs_), 0, 0); }

 protected:
  explicit QzRefCounted(LONG initial = 1) : refs_(initial) {}
  virtual ~QzRefCounted() = default;
  ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // Drops one reference; the one that reaches 0 (or below, for a class that
  // starts at 0 and is let go unreferenced) calls LastRelease.
  ULONG Drop() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left <= 0) LastRelease();
    return static_cast<ULONG>(left);
  }
  virtual void LastRelease() { delete this; }

 private:
  volatile LONG refs_;
};

template <class Interface, const IID&... Ids>
class QzComObject : public Interface, protected QzRefCounted {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && !((iid == Ids) || ...)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

 protected:
  QzComObject() = default;
  ~QzComObject() override = default;
};

template <class Base, class Face, const IID& FaceId>
class QzComFace : public Base, public Face {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out || iid != FaceId) return Base::QueryInterface(iid, out);
    *out = static_cast<Face*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Base::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Base::Release(); }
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
