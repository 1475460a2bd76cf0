/*
 * Creates a list of UsedRange records and tears it down, freeing the heap text each record owns
 * before the list that holds the records.
 */
#include "media/usedranges.h"

#include <cstdlib>

HRESULT UsedRangeList_Create(tQZLIST** list) {
  if (!list) return E_POINTER;
  if (*list) return S_OK;
  HRESULT hr = QzList_CreateEx(list, sizeof(UsedRange), 0, 8, QZLIST_F_ZEROED);
  if (FAILED(hr)) *list = nullptr;
  return hr;
}

void UsedRange_FreeText(UsedRange* range) {
  if (!range) return;
  std::free(range->copyPath);
  // Cleared so that a second call frees nothing.
  range->copyPath = nullptr;
}

void UsedRangeList_Destroy(tQZLIST** list) {
  if (!list || !*list) return;
  for (int i = 0; i < (*list)->count; ++i) UsedRange_FreeText(QzList_Item<UsedRange>(*list, i));
  QzList_Destroy(*list);
  *list = nullptr;
}
