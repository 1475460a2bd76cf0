// Any stream reader as a read-only COM IStream: reads go to the reader,
// seeks move its buffer's cursor, Stat answers the file's size and times.
// It does not answer QueryInterface (E_NOTIMPL) and writes nothing.
#pragma once

#include <objidl.h>

#include "disc/mpeg/videostreamreader.h"

class CQzMpegIStreamReader final : public IStream {
 public:
  // Holds a reference to the reader.
  explicit CQzMpegIStreamReader(CQzMpegStreamReader* reader);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

 private:
  ~CQzMpegIStreamReader();
  CQzMpegStreamReader* reader_;
  LONG references_ = 1;
};

// The reader as an IStream with one reference; E_INVALIDARG for a null out.
HRESULT Mpeg_CreateIStream(CQzMpegStreamReader* reader, IStream** stream);
