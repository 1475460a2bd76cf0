/*
 * Keeps plain item pointers in a list, newest first, under one lock that each list operation takes
 * for itself. Touch moves an item to the front and may call Trim, which spends the byte limit from
 * the front and drops what does not fit. The list takes no reference on its items, so an item has
 * to be removed before it is destroyed.
 */
#include "video/buffers/releasepool.h"

#include "video/buffers/imagebuffer.h"

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
ReleasePool<Item, DefaultLimit, UnmapOnTrim>::ReleasePool() {
  // Without a list nothing is ever listed: views then stay until their buffers go.
  if (FAILED(QzList_CreateEx(&entries_, sizeof(Item*), 16, 16, 0))) entries_ = nullptr;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
ReleasePool<Item, DefaultLimit, UnmapOnTrim>::~ReleasePool() {
  if (entries_) QzList_Destroy(entries_);
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
int ReleasePool<Item, DefaultLimit, UnmapOnTrim>::Remove(Item* item) {
  VideoRankedLockScope hold(lock_);
  if (!entries_) return 0;
  // Runs backwards because a deletion shifts only later entries, which have been checked already.
  for (int i = entries_->count - 1; i >= 0; --i)
    if (*QzList_Item<Item*>(entries_, i) == item) QzList_DeleteList(entries_, i, 1, 0);
  return entries_->count;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
int ReleasePool<Item, DefaultLimit, UnmapOnTrim>::Touch(Item* item, int trim) {
  VideoRankedLockScope hold(lock_);
  if (!entries_) return 0;
  if (item) {
    for (int i = entries_->count - 1; i >= 0; --i)
      if (*QzList_Item<Item*>(entries_, i) == item) QzList_DeleteList(entries_, i, 1, 0);
    // When the list cannot grow the item stays off it and keeps its view.
    QzList_InsertList(entries_, 0, &item, 1);
  }
  // Trim takes the lock again while it is held here, so the lock must let its own thread re-enter.
  // An item larger than the whole limit is dropped again at once.
  if (trim) Trim();
  return entries_->count;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
void ReleasePool<Item, DefaultLimit, UnmapOnTrim>::Trim() {
  VideoRankedLockScope hold(lock_);
  if (!entries_) return;
  uint64_t sum = 0;
  const uint64_t limit = limit_ > 0 ? static_cast<uint64_t>(limit_) : 0;
  // An older entry can outlast a newer one: with a limit of 100 and sizes 60, 50 and 30, the 50
  // goes and the 30 stays. After a deletion the next entry slides into place i.
  for (int i = 0; i < entries_->count;) {
    Item* item = *QzList_Item<Item*>(entries_, i);
    const uint64_t bytes = item->GetCapacity();
    if (sum + bytes <= limit) {
      sum += bytes;
      ++i;
      continue;
    }
    if (UnmapOnTrim && item->HasView()) item->UnmapView();
    QzList_DeleteList(entries_, i, 1, 0);
  }
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
void ReleasePool<Item, DefaultLimit, UnmapOnTrim>::DropEmptyEntries() {
  VideoRankedLockScope hold(lock_);
  if (!entries_) return;
  // Stops at 1, so the front entry stays even without pixels.
  for (int i = entries_->count - 1; i >= 1; --i)
    if (!(*QzList_Item<Item*>(entries_, i))->HasPixels()) QzList_DeleteList(entries_, i, 1, 0);
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
void ReleasePool<Item, DefaultLimit, UnmapOnTrim>::SetLimit(int32_t bytes) {
  VideoRankedLockScope hold(lock_);
  // Takes effect at the next Trim; nothing is dropped here.
  limit_ = bytes;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
int32_t ReleasePool<Item, DefaultLimit, UnmapOnTrim>::GetLimit() {
  VideoRankedLockScope hold(lock_);
  return limit_;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
int ReleasePool<Item, DefaultLimit, UnmapOnTrim>::GetCount() {
  VideoRankedLockScope hold(lock_);
  return entries_ ? entries_->count : 0;
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
void ReleasePool<Item, DefaultLimit, UnmapOnTrim>::Clear() {
  VideoRankedLockScope hold(lock_);
  if (entries_ && entries_->count) QzList_DeleteList(entries_, 0, entries_->count, 0);
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
LONG ReleasePool<Item, DefaultLimit, UnmapOnTrim>::AddRef() {
  return InterlockedIncrement(&refs_);
}

template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
LONG ReleasePool<Item, DefaultLimit, UnmapOnTrim>::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return left;
}

// The method bodies are in this file, so another set of template arguments needs its own line here
// to link.
template class ReleasePool<CImageBuffer, kReleaseListDefaultLimit, 1>;
