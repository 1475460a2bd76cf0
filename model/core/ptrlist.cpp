/*
 * Keeps pointers in a QzList and mirrors that list's count and item address in the record, so
 * lookups index an array directly. Every change goes to the list first and is followed by a
 * refresh of the mirror, because growing the list may move its storage. The list is created by the
 * first insert of at least one copy.
 */
#include "model/core/ptrlist.h"

#include <cstring>

namespace {

constexpr DWORD kPtrListFlags = 0x4000000C;

void PtrList_Refresh(QZPTRLIST* list) {
  list->count = list->list ? list->list->count : 0;
  list->items = list->count > 0 ? static_cast<void**>(list->list->items) : nullptr;
}

}  // namespace

void PtrList_RemoveRange(QZPTRLIST* list, int index, int count) {
  if (!list || !list->list || count == 0 || index < 0) return;
  int total = list->list->count;
  // With 5 items, index 3 and count 10, only 2 are removed; an index at or past the end leaves
  // nothing to remove.
  if (count < 0 || count > total - index) count = total - index;
  if (count <= 0) return;
  QzList_DeleteList(list->list, index, count, 0);
  PtrList_Refresh(list);
}

HRESULT PtrList_InsertCopies(QZPTRLIST* list, void* item, int index, int n) {
  if (!list) return E_POINTER;
  if (index < 0 || index > list->count || n < 0) return E_INVALIDARG;
  if (n == 0) return S_OK;
  if (!list->list) {
    list->count = 0;
    list->items = nullptr;
    HRESULT hr = QzList_CreateExZ(&list->list, sizeof(void*), n > 10 ? n : 10, 10, kPtrListFlags, nullptr, nullptr,
                                  nullptr);
    if (FAILED(hr)) {
      list->list = nullptr;
      return hr;
    }
  }
  int before = list->list->count;
  HRESULT hr = QzList_ArrayForceItemCount(list->list, before + n, 0);
  PtrList_Refresh(list);
  if (FAILED(hr)) return hr;
  void** items = list->items;
  // Needs the item address refreshed above. With 5 items, index 3 and n 2, items 3 and 4 move to 5
  // and 6, and the copies fill 3 and 4.
  std::memmove(items + index + n, items + index, static_cast<size_t>(before - index) * sizeof(void*));
  for (int i = 0; i < n; ++i) items[index + i] = item;
  return S_OK;
}

void* PtrList_Get(const QZPTRLIST* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->items[index];
}

void PtrList_Free(QZPTRLIST* list) {
  if (!list) return;
  if (list->list) QzList_Destroy(list->list);
  *list = QZPTRLIST{};
}
