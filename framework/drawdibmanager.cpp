/*
 * Lends DrawDib handles from a list that pairs each handle with an in-use flag. Init creates the
 * list, Acquire takes a free entry or opens a handle and adds it, and Release only clears the
 * flag, so the handle stays open for the next borrower. One lock guards the list in all of them.
 */
#include "framework/drawdibmanager.h"

#include "kernel/vocabulary/results.h"

CQzDrawDibManager::~CQzDrawDibManager() { CloseAll(); }

HRESULT CQzDrawDibManager::Init() {
  // Called before the guard because CloseAll takes the lock itself; a repeated Init starts with an
  // empty pool.
  CloseAll();
  CQzCriticalSection::Guard guard(lock_);
  return QzList_CreateExZ(&entries_, sizeof(Entry), -1, -1, 0x4000000C, nullptr, nullptr, nullptr);
}

HRESULT CQzDrawDibManager::Acquire(HDRAWDIB* handle) {
  if (!handle) return E_POINTER;
  *handle = nullptr;
  CQzCriticalSection::Guard guard(lock_);
  if (!QzList_IsListFast(entries_)) return QZ_E_NOLIST;
  for (int i = 0; i < entries_->count; ++i) {
    Entry* entry = QzList_Item<Entry>(entries_, i);
    if (!entry->inUse) {
      entry->inUse = 1;
      *handle = entry->handle;
      return S_OK;
    }
  }
  HDRAWDIB opened = DrawDibOpen();
  if (!opened) return QZ_E_SYSOBJECT;
  Entry entry{opened, 1};
  HRESULT hr = QzList_InsertList(entries_, -1, &entry, 1);
  if (FAILED(hr)) {
    // The list did not take the handle, so CloseAll would never reach it.
    DrawDibClose(opened);
    return hr;
  }
  *handle = opened;
  return S_OK;
}

HRESULT CQzDrawDibManager::Release(const HDRAWDIB* handle) {
  if (!handle || !*handle) return QZ_S_NOTRUN;
  CQzCriticalSection::Guard guard(lock_);
  if (!QzList_IsListFast(entries_)) return QZ_E_NOTFOUND;
  for (int i = 0; i < entries_->count; ++i) {
    Entry* entry = QzList_Item<Entry>(entries_, i);
    if (entry->handle == *handle) {
      entry->inUse = 0;
      return S_OK;
    }
  }
  return QZ_E_NOTFOUND;
}

void CQzDrawDibManager::CloseAll() {
  CQzCriticalSection::Guard guard(lock_);
  if (!entries_) return;
  for (int i = 0; i < entries_->count; ++i) DrawDibClose(QzList_Item<Entry>(entries_, i)->handle);
  QzList_Destroy(entries_);
  // With the pointer null, a further CloseAll, such as the destructor's, does nothing.
  entries_ = nullptr;
}

int CQzDrawDibManager::OpenedCount() {
  CQzCriticalSection::Guard guard(lock_);
  return QzList_IsListFast(entries_) ? entries_->count : 0;
}
