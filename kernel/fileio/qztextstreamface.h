// The face of a caption text stream: of the read-stream operations it
// offers only its stream kind (QZSTREAM_TEXT); the others answer E_NOTIMPL.
// A class adds IUnknown (its QueryInterface through AnswerTextStreamFaces)
// and ReadCaptionBytes.
#pragma once

#include "kernel/fileio/qzreadinterfaces.h"

class QzTextStreamFace : public IQzReadTextStream {
 public:
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = QZSTREAM_TEXT;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }

 protected:
  virtual ~QzTextStreamFace() = default;
  // The QueryInterface of a text stream: IUnknown, IQzReadStream and
  // IQzReadTextStream, with a reference; not IStream, whose operations it
  // does not offer.
  HRESULT AnswerTextStreamFaces(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadTextStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadTextStream*>(this);
    AddRef();
    return S_OK;
  }
};
