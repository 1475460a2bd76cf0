// The typed pointer list: a list of pointers with its count and first item
// cached after every change.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

// A list of pointers with its count and first item cached after every change.
struct QZPTRLIST {
  int32_t count;
  void** items;   // null while the count is 0
  tQZLIST* list;  // pointer-sized items
};

// count -1: to the end. Nothing happens without a list or for an empty range.
void PtrList_RemoveRange(QZPTRLIST* list, int index, int count);
// Inserts n copies of the pointer at the index; E_INVALIDARG past the count.
HRESULT PtrList_InsertCopies(QZPTRLIST* list, void* item, int index, int n);
void* PtrList_Get(const QZPTRLIST* list, int index);
void PtrList_Free(QZPTRLIST* list);
