#include "render/nestedprojectmeta.h"

#include <objbase.h>
#include <strsafe.h>

#include <algorithm>
#include <new>

#include "kernel/fileio/qzmarkerstream.h"
#include "kernel/qzlist.h"
#include "kernel/qzsummary.h"
#include "model/core/markers.h"
#include "model/core/project.h"

namespace {

uint32_t NameChars(const wchar_t* name) {
  if (!name) return 0;
  const size_t chars = wcsnlen(name, kQzMarkerMaxNameBytes / sizeof(wchar_t));
  return static_cast<uint32_t>(chars);
}

class NestedProjectMeta final : public IQzReadMeta {
 public:
  explicit NestedProjectMeta(QZPROJECT* project) : project_(project) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadMeta) return E_NOINTERFACE;
    *out = static_cast<IQzReadMeta*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  // The markers and regions in list order, rewound.
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const tQZLIST* list = project_->markers;
    const int count = list ? list->count : 0;
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr)) return hr;
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion, static_cast<uint32_t>(count)};
    hr = stream->Write(&header, sizeof(header), nullptr);
    for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
      const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
      const bool region = marker && (marker->flags & QZMARKER_F_REGION);
      hr = QzMarkerStream_WriteRecord(stream, marker ? marker->position : 0, region ? marker->length : 0, region,
                                      marker ? marker->name : nullptr, marker ? NameChars(marker->name) : 0);
    }
    const LARGE_INTEGER start{};
    if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) {
      stream->Release();
      return hr;
    }
    *out = stream;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** out) override { return NotOffered(out); }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** out) override { return NotOffered(out); }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_POINTER;
    buffer[0] = 0;
    const wchar_t* text = project_->summary ? QzSummary_GetItem(project_->summary, key) : nullptr;
    if (!text) return S_FALSE;
    return StringCchCopyW(buffer, capacity, text);
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** out) override { return NotOffered(out); }

 private:
  ~NestedProjectMeta() = default;
  static HRESULT NotOffered(IStream** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  volatile LONG refs_ = 1;
  QZPROJECT* project_;
};

}  // namespace

HRESULT NestedProjectMeta_Create(QZPROJECT* project, IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = nullptr;
  if (!project) return E_POINTER;
  *meta = new (std::nothrow) NestedProjectMeta(project);
  return *meta ? S_OK : E_OUTOFMEMORY;
}
