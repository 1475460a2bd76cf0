// A soft synth plug-in for tests: a class id, an information record and,
// when asked, a collection of MIDI sub-ports.
#pragma once

#include <objidl.h>

#include "kernel/midi/qzmidiports.h"

class FakeSynthPlugIn final : public IPersist, public IQzPlugInInfo, public IQzSubPortCollection {
 public:
  // subPorts < 0: no sub-port collection at all.
  FakeSynthPlugIn(REFGUID classId, int32_t subPorts) : classId_(classId), subPorts_(subPorts) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPersist)
      *out = static_cast<IPersist*>(this);
    else if (iid == IID_IQzPlugInInfo)
      *out = static_cast<IQzPlugInInfo*>(this);
    else if (iid == IID_IQzSubPortCollection && subPorts_ >= 0)
      *out = static_cast<IQzSubPortCollection*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = classId_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(QZPLUGININFO* info) override {
    if (!info) return E_POINTER;
    *info = info_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = subPorts_;
    return S_OK;
  }

  // The information record names another plug-in class.
  void NameClass(REFGUID other) {
    info_.flags |= QZPLUGININFO_F_NAMES_CLASS;
    info_.classId = other;
  }
  // The information record marks the plug-in as never routed MIDI input.
  void MarkNotRoutable() { info_.flags |= QZPLUGININFO_F_NOT_ROUTABLE; }
  LONG Refs() const { return refs_; }

 private:
  ~FakeSynthPlugIn() = default;
  volatile LONG refs_ = 1;
  GUID classId_;
  int32_t subPorts_;
  QZPLUGININFO info_{sizeof(QZPLUGININFO), 0, {}, 2, {}};
};
