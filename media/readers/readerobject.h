// The reference count and interface lookup of the program's own reader
// objects (files, streams, metadata suppliers): the count starts at 1 and
// the last Release hands the object to LastRelease, which deletes it unless
// the object has more to do (a stream tells its file it is gone, then lets
// the file go). QueryInterface answers IUnknown and the listed interface ids
// with the object's first face; ReaderObjectFace adds a further face that
// answers its own id and shares the first face's count (TwoFaceReaderObject:
// one such face).
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class Interface, const IID&... Ids>
class ReaderObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && !((iid == Ids) || ...)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) LastRelease();
    return static_cast<ULONG>(left);
  }

 protected:
  ReaderObject() = default;
  virtual ~ReaderObject() = default;
  ReaderObject(const ReaderObject&) = delete;
  ReaderObject& operator=(const ReaderObject&) = delete;
  virtual void LastRelease() { delete this; }

 private:
  volatile LONG refs_ = 1;
};

// Adds a face to the reader object `Base`: `Face` answers `FaceId` and shares
// Base's count; Base answers every other id.
template <class Base, class Face, const IID& FaceId>
class ReaderObjectFace : public Base, public Face {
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

template <class Interface, class Second, const IID& SecondId, const IID&... Ids>
using TwoFaceReaderObject = ReaderObjectFace<ReaderObject<Interface, Ids...>, Second, SecondId>;
