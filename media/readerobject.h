// The reference count and interface lookup of the program's own reader
// objects (files, streams, metadata suppliers): the count starts at 1 and
// the last Release hands the object to LastRelease, which deletes it unless
// the object has more to do (a stream tells its file it is gone, then lets
// the file go). QueryInterface answers IUnknown and the listed interface ids
// with the object's first face; TwoFaceReaderObject adds a second face that
// answers its own id and shares the first face's count.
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

template <class Interface, class Second, const IID& SecondId, const IID&... Ids>
class TwoFaceReaderObject : public ReaderObject<Interface, Ids...>, public Second {
  using First = ReaderObject<Interface, Ids...>;

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out || iid != SecondId) return First::QueryInterface(iid, out);
    *out = static_cast<Second*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return First::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return First::Release(); }
};
