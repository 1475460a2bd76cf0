// The event clipboard on the Windows clipboard: the meta-data record placed
// at once, the data format rendered only when a window asks for it, and the
// reading of data another window or instance placed.
#include <cstring>

#include "kernel/base/qzlist.h"
#include "timeline/view/clipboard/eventclipboard.h"

namespace {

constexpr SIZE_T kRenderBytesPerItem = 960;

// The data format of the list in a fresh movable, shareable block; null on failure.
HGLOBAL RenderBlock(const tQZLIST* list, HRESULT* result) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kRenderBytesPerItem * static_cast<SIZE_T>(list->count));
  if (!block) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(block, FALSE, &stream);
  if (SUCCEEDED(hr)) hr = EventClipboard_SaveToStream(list, stream);
  HGLOBAL written = nullptr;
  if (stream) {
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream, &written);
    stream->Release();
  }
  if (FAILED(hr)) {
    GlobalFree(written ? written : block);
    *result = hr;
    return nullptr;
  }
  *result = S_OK;
  return written;
}

HRESULT LastError() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

}  // namespace

HRESULT EventClipboard_Publish(const tQZLIST* list) {
  if (!list || list->count == 0) return E_INVALIDARG;
  SetClipboardData(EventClipboard_DataFormat(), nullptr);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(ClipMetaData));
  if (!block) return E_OUTOFMEMORY;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  ClipMetaData record;
  EventClipboard_BuildMetaData(&record, list);
  memcpy(bytes, &record, sizeof(record));
  GlobalUnlock(block);
  if (!SetClipboardData(EventClipboard_MetaFormat(), block)) {
    const HRESULT hr = LastError();
    GlobalFree(block);
    return hr;
  }
  return S_OK;
}

HRESULT EventClipboard_PublishFrom(HWND window, const tQZLIST* list) {
  if (!window || !list || list->count == 0) return E_INVALIDARG;
  if (!OpenClipboard(window)) return LastError();
  HRESULT hr = EmptyClipboard() ? S_OK : LastError();
  if (SUCCEEDED(hr)) hr = EventClipboard_Publish(list);
  CloseClipboard();
  return hr;
}

HRESULT EventClipboard_Render(HWND window, const tQZLIST* list, UINT format) {
  const UINT data = EventClipboard_DataFormat();
  if (!list || list->count == 0 || (format != 0 && format != data)) return S_FALSE;
  HRESULT hr = S_OK;
  HGLOBAL block = RenderBlock(list, &hr);
  if (!block) return hr;
  if (format != 0) {
    if (SetClipboardData(data, block)) return S_OK;
    hr = LastError();
    GlobalFree(block);
    return hr;
  }
  if (!OpenClipboard(window)) {
    hr = LastError();
    GlobalFree(block);
    return hr;
  }
  hr = EmptyClipboard() ? S_OK : LastError();
  if (SUCCEEDED(hr) && !SetClipboardData(data, block)) hr = LastError();
  if (FAILED(hr)) GlobalFree(block);
  CloseClipboard();
  return hr;
}

HRESULT EventClipboard_ReadSystemClipboard(HWND window, QZPROJECT* project, tQZLIST* list) {
  if (!project || !list) return E_INVALIDARG;
  if (!IsClipboardFormatAvailable(EventClipboard_DataFormat())) return S_FALSE;
  // Read aside first: the owner of the data may be this strip, rendering
  // from the very list that is to be replaced.
  tQZLIST* read = nullptr;
  HRESULT hr = EventClipboard_CreateList(&read);
  if (FAILED(hr)) return hr;
  if (!OpenClipboard(window)) {
    hr = LastError();
    EventClipboard_DestroyList(read);
    return hr;
  }
  HANDLE block = GetClipboardData(EventClipboard_DataFormat());
  if (!block) {
    hr = S_FALSE;
  } else {
    IStream* stream = nullptr;
    hr = CreateStreamOnHGlobal(block, FALSE, &stream);  // the block stays the clipboard's
    if (SUCCEEDED(hr)) {
      hr = EventClipboard_LoadFromStream(project, read, stream);
      stream->Release();
    }
  }
  CloseClipboard();
  if (hr == S_FALSE || (FAILED(hr) && read->count == 0)) {
    EventClipboard_DestroyList(read);
    return hr;
  }
  EventClipboard_Clear(list);
  const HRESULT moved = QzList_InsertList(list, 0, QzList_Item<void*>(read, 0), read->count);
  if (FAILED(moved)) {
    EventClipboard_DestroyList(read);
    return moved;
  }
  QzList_DeleteList(read, 0, read->count, 0);
  QzList_Destroy(read);
  return hr;
}
