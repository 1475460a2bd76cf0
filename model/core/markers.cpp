/*
 * Allocates and frees marker records together with their texts, and serves lists that hold
 * pointers to them. Each record is zeroed and counted by Marker_Create and must end in
 * Marker_Free, which releases its buffers and lowers the shared live count. A record freed any
 * other way would stay in that count.
 */
#include "model/core/markers.h"

#include <cstdlib>
#include <cstring>

#include "kernel/vocabulary/results.h"

namespace {

volatile LONG g_liveMarkers = 0;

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

HRESULT Marker_Create(_qzmarker** marker, int64_t position, int64_t length, uint16_t flags, const wchar_t* name,
                      const wchar_t* comment) {
  if (!marker) return E_POINTER;
  *marker = nullptr;
  auto* record = static_cast<_qzmarker*>(std::calloc(1, sizeof(_qzmarker)));
  if (!record) return E_OUTOFMEMORY;
  InterlockedIncrement(&g_liveMarkers);
  record->position = position;
  record->length = length;
  record->flags = flags;
  HRESULT hr = CopyText(name, &record->name);
  if (SUCCEEDED(hr)) hr = CopyText(comment, &record->comment);
  // The record was zeroed before the texts were copied, so Marker_Free can take it half built: a
  // text not yet copied is null, and free ignores null.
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
  marker->FreeData();
  std::free(marker);
  InterlockedDecrement(&g_liveMarkers);
}

int32_t Marker_LiveCount() { return g_liveMarkers; }

void _qzmarker::FreeData() {
  std::free(comment);
  std::free(extra);
  comment = nullptr;
  extra = nullptr;
  extraSize = 0;
}

uint32_t MarkerList_FindFreeNumber(const tQZLIST* list) {
  // Numbers outside the array are skipped, and 100 to 127 are noted but not given out. With 1, 2
  // and 4 in use the result is 3.
  constexpr uint32_t kTracked = 128, kHighest = 99;
  bool used[kTracked] = {};
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
    if (marker && marker->number < kTracked) used[marker->number] = true;
  }
  for (uint32_t n = 1; n <= kHighest; ++n)
    if (!used[n]) return n;
  return 0;
}

HRESULT _qzmarker::MarkerListDeleteAll(tQZLIST* list) {
  if (!list) return QZ_E_NOLIST;
  // The list stores pointers, so the records must go before the slots that lead to them.
  for (int i = list->count - 1; i >= 0; --i) Marker_Free(*QzList_Item<_qzmarker*>(list, i));
  return QzList_DeleteList(list, 0, list->count, 0);
}
