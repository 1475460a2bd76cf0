// Growable arrays of fixed-size items: the list type behind nearly every
// list in the program. Callers read count, item size and items directly.
#pragma once

#include <windows.h>
#include <cstdint>

struct tQZLIST {
  int32_t count;     // items in use
  int32_t itemSize;  // bytes per item
  void* items;       // count contiguous items
};

// Creation flags. The low word is free for callers' own hints.
enum : DWORD {
  QZLIST_F_LOCKED = 0x80000000,  // the list carries a critical section (QzList_Lock)
  QZLIST_F_ZEROED = 0x40000000,  // grown items are zeroed (always true here)
};

// Called with each item pointer as it enters or leaves the list.
typedef void (*QZLISTITEMPROC)(tQZLIST* list, void* item);
// Comparison for sort and search: negative, 0 or positive.
typedef int (*QZLISTCOMPARE)(void* context, const void* a, const void* b);

HRESULT QzList_CreateExZ(tQZLIST** list, int itemSize, int initialCapacity, int growth,
                         DWORD flags, QZLISTITEMPROC onInsert, QZLISTITEMPROC onDelete,
                         void* callbackContext);
HRESULT QzList_CreateEx(tQZLIST** list, int itemSize, int initialCapacity, int growth,
                        DWORD flags);
void QzList_Destroy(tQZLIST* list);
// Lists created and not yet destroyed, in the whole process.
int32_t QzList_LiveCount();

BOOL QzList_IsListFast(const tQZLIST* list);
void* QzList_GetCallbackContext(const tQZLIST* list);

HRESULT QzList_InsertList(tQZLIST* list, int index, const void* items, int count);
HRESULT QzList_DeleteList(tQZLIST* list, int index, int count, DWORD flag);
HRESULT QzList_ArrayForceItemCount(tQZLIST* list, int count, DWORD flags);
HRESULT QzList_GrowAllocated(tQZLIST* list, int capacity);
HRESULT QzList_MoveRange(tQZLIST* list, int from, int to, int count);
HRESULT QzList_Sort(tQZLIST* list, void* context, QZLISTCOMPARE compare);

// New zeroed items. On a list of pointers the item is a block of `size` bytes
// owned by the list, freed when its pointer is deleted or the list destroyed;
// on a list of records it is a slot in the list (valid until the list changes).
HRESULT QzList_AllocItem(tQZLIST* list, int size, void** item);
HRESULT QzList_AllocAndInsertItem(tQZLIST* list, int index, int size, void** item);
HRESULT QzList_ReAllocItem(tQZLIST* list, int index, int size, void** item);

int QzList_FindSortedInsertIndexRange(const tQZLIST* list, const void* probe, int first,
                                      int last, QZLISTCOMPARE compare);
int QzList_FindSortedItemRange(const tQZLIST* list, const void* probe, int first, int last,
                               QZLISTCOMPARE compare);
int QzList_FindItemRange(const tQZLIST* list, const void* probe, int first, int last,
                         QZLISTCOMPARE compare);
int QzList_FindSpecificItemRange(const tQZLIST* list, int first, int last, const void* value);

// The list's own critical section (lists created with QZLIST_F_LOCKED); no-ops otherwise.
void QzList_Lock(tQZLIST* list);
void QzList_Unlock(tQZLIST* list);
void QzList_SetThreadOwner(tQZLIST* list, DWORD threadId);
DWORD QzList_GetThreadOwner(const tQZLIST* list);

// Typed access to item i (no bounds check).
template <typename T>
inline T* QzList_Item(const tQZLIST* list, int i) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(list->items) + static_cast<size_t>(i) * list->itemSize);
}
