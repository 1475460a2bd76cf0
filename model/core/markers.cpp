#include "model/core/markers.h"

#include <cstdlib>
#include <cstring>

#include "kernel/qzresult.h"

namespace {

HRESULT CopyText(const wchar_t* text, wchar_t** out) {
  *out = nullptr;
  if (!text) return S_OK;
  size_t length = static_cast<size_t>(lstrlenW(text));
  auto* copy = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text, length * sizeof(wchar_t));
  *out = copy;
  return S_OK;
}

}  // namespace

HRESULT Marker_Create(_qzmarker** marker, int64_t position, int64_t length, uint32_t flags, const wchar_t* name,
                      const wchar_t* comment) {
  if (!marker) return E_POINTER;
  *marker = nullptr;
  auto* record = static_cast<_qzmarker*>(std::calloc(1, sizeof(_qzmarker)));
  if (!record) return E_OUTOFMEMORY;
  record->position = position;
  record->length = length;
  record->flags = flags;
  HRESULT hr = CopyText(name, &record->name);
  if (SUCCEEDED(hr)) hr = CopyText(comment, &record->comment);
  if (FAILED(hr)) {
    Marker_Free(record);
    return hr;
  }
  *marker = record;
  return S_OK;
}

void Marker_Free(_qzmarker* marker) {
  if (!marker) return;
  std::free(marker->name);
  std::free(marker->comment);
  std::free(marker->extra);
  std::free(marker);
}

HRESULT _qzmarker::MarkerListDeleteAll(tQZLIST* list) {
  if (!list) return QZ_E_NOLIST;
  for (int i = list->count - 1; i >= 0; --i) Marker_Free(*QzList_Item<_qzmarker*>(list, i));
  return QzList_DeleteList(list, 0, list->count, 0);
}
