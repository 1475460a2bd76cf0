/*
 * Implements a growable array of fixed-size items in one block, handed out as a tQZLIST whose
 * private part is QzListImpl. Functions that take a list reach that part through Impl and do
 * nothing, or answer a failure value, for null or a wrong magic. Adding items goes through
 * Reserve, which may move the array, so an item's address holds only until the list next changes.
 * Removing items goes through ReleaseOwned, which runs the delete callback and frees blocks the
 * list allocated itself. None of these operations takes the list's lock: callers sharing a list
 * bracket their calls with QzList_Lock and QzList_Unlock.
 */
#include "kernel/base/qzlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr int kDefaultCapacity = 8;
constexpr int kDefaultGrowth = 16;
constexpr uint32_t kListMagic = 0x5453494C;  // "LIST"

volatile LONG g_liveLists = 0;

struct QzListImpl : tQZLIST {
  uint32_t magic;
  // Counted in items, not bytes, as is growth.
  int32_t capacity;
  int32_t growth;
  DWORD flags;
  QZLISTITEMPROC onInsert;
  QZLISTITEMPROC onDelete;
  void* callbackContext;
  // Stored and reported only; the list operations do not compare it with the calling thread.
  DWORD ownerThread;
  bool hasLock;
  CRITICAL_SECTION lock;
  std::unordered_set<void*> ownedBlocks;  // item blocks from QzList_AllocItem
};

QzListImpl* Impl(tQZLIST* list) {
  auto* impl = static_cast<QzListImpl*>(list);
  return (impl && impl->magic == kListMagic) ? impl : nullptr;
}
const QzListImpl* Impl(const tQZLIST* list) {
  auto* impl = static_cast<const QzListImpl*>(list);
  return (impl && impl->magic == kListMagic) ? impl : nullptr;
}

// Does no bounds check. An index equal to the count is used as the end position when items are
// moved or appended.
uint8_t* ItemAt(QzListImpl* list, int i) {
  return static_cast<uint8_t*>(list->items) + static_cast<size_t>(i) * list->itemSize;
}

// Makes room for at least `needed` items and never shrinks. With capacity 8 and growth 16, a need
// of 9 gives max(9, 24, 16) = 24; from 24, a need of 25 gives max(25, 40, 48) = 48. The fixed step
// thus rules while the list is small and doubling takes over later.
HRESULT Reserve(QzListImpl* list, int64_t needed) {
  if (needed <= list->capacity) return S_OK;
  // Keeps the bytes needed within INT32_MAX: with 8-byte items at most 268435455 of them.
  if (needed > INT32_MAX / std::max(list->itemSize, 1)) return E_OUTOFMEMORY;
  int64_t grown = static_cast<int64_t>(list->capacity) + std::max(list->growth, 1);
  int64_t doubled = static_cast<int64_t>(list->capacity) * 2;
  int64_t capacity = std::max({needed, grown, std::min<int64_t>(doubled, INT32_MAX / list->itemSize)});
  void* items = std::realloc(list->items, static_cast<size_t>(capacity) * list->itemSize);
  // A failed realloc leaves the old block valid, so the list stays as it was.
  if (!items) return E_OUTOFMEMORY;
  list->items = items;
  list->capacity = static_cast<int32_t>(capacity);
  return S_OK;
}

void Shrink(QzListImpl* list) {
  // At least one slot stays, because realloc with a size of 0 may free the block and return null.
  int capacity = std::max(list->count, 1);
  if (capacity >= list->capacity) return;
  // A failure here is harmless: the list keeps its larger block.
  if (void* items = std::realloc(list->items, static_cast<size_t>(capacity) * list->itemSize)) {
    list->items = items;
    list->capacity = capacity;
  }
}

bool IsPointerList(const QzListImpl* list) { return list->itemSize == sizeof(void*); }

// Frees the blocks the list allocated among items [index, index + count).
void ReleaseOwned(QzListImpl* list, int index, int count) {
  for (int i = index; i < index + count; ++i) {
    uint8_t* item = ItemAt(list, i);
    // The callback runs before the block is freed and while the item is still in its slot, so it
    // can still read both.
    if (list->onDelete) list->onDelete(list, item);
    if (list->ownedBlocks.empty() || !IsPointerList(list)) continue;
    void* block;
    std::memcpy(&block, item, sizeof(block));
    // Only pointers found in the set are freed, so pointers the caller inserted stay the caller's.
    // If the same block stands in two slots, the second lookup finds nothing and it is freed once.
    if (list->ownedBlocks.erase(block)) std::free(block);
  }
}

// Normalises [first, last] against the list; false when the range is empty.
bool ClampRange(const tQZLIST* list, int& first, int& last) {
  // A negative `last` means the end of the list: with 5 items, -1 and -1 become 0 and 4. In an
  // empty list `last` becomes -1, so the range is empty.
  if (first < 0) first = 0;
  if (last < 0 || last >= list->count) last = list->count - 1;
  return first <= last;
}

}  // namespace

HRESULT QzList_CreateExZ(tQZLIST** out, int itemSize, int initialCapacity, int growth, DWORD flags,
                         QZLISTITEMPROC onInsert, QZLISTITEMPROC onDelete, void* callbackContext) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (itemSize <= 0) return E_INVALIDARG;
  // The parentheses zero the fields first, so Reserve starts from a null array and a capacity of
  // 0, where realloc acts as malloc.
  auto* list = new (std::nothrow) QzListImpl();
  if (!list) return E_OUTOFMEMORY;
  // Counted before anything can fail, since QzList_Destroy, also used on the failure path below,
  // always counts a valid list down.
  InterlockedIncrement(&g_liveLists);
  list->magic = kListMagic;
  list->itemSize = itemSize;
  list->growth = growth > 0 ? growth : kDefaultGrowth;
  list->flags = flags;
  list->onInsert = onInsert;
  list->onDelete = onDelete;
  list->callbackContext = callbackContext;
  list->hasLock = (flags & QZLIST_F_LOCKED) != 0;
  // Must come before Reserve: if that fails, QzList_Destroy deletes the critical section whenever
  // hasLock is set.
  if (list->hasLock) InitializeCriticalSection(&list->lock);
  HRESULT hr = Reserve(list, initialCapacity > 0 ? initialCapacity : kDefaultCapacity);
  if (FAILED(hr)) {
    QzList_Destroy(list);
    return hr;
  }
  *out = list;
  return S_OK;
}

HRESULT QzList_CreateEx(tQZLIST** list, int itemSize, int initialCapacity, int growth, DWORD flags) {
  return QzList_CreateExZ(list, itemSize, initialCapacity, growth, flags, nullptr, nullptr, nullptr);
}

void QzList_Destroy(tQZLIST* list) {
  QzListImpl* impl = Impl(list);
  if (!impl) return;
  ReleaseOwned(impl, 0, impl->count);
  // ReleaseOwned has taken the blocks it freed out of the set, so none is freed twice here.
  for (void* block : impl->ownedBlocks) std::free(block);  // allocated but never inserted
  if (impl->hasLock) DeleteCriticalSection(&impl->lock);
  std::free(impl->items);
  impl->magic = 0;
  delete impl;
  InterlockedDecrement(&g_liveLists);
}

int32_t QzList_LiveCount() { return g_liveLists; }

BOOL QzList_IsListFast(const tQZLIST* list) { return Impl(list) != nullptr; }

void* QzList_GetCallbackContext(const tQZLIST* list) {
  const QzListImpl* impl = Impl(list);
  return impl ? impl->callbackContext : nullptr;
}

// Inserts `count` items before `index`, or at the end for -1. Arguments are checked and room is
// made before anything moves, so a returned error leaves the list unchanged.
HRESULT QzList_InsertList(tQZLIST* list, int index, const void* items, int count) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (count < 0 || (count > 0 && !items)) return E_INVALIDARG;
  if (index == -1) index = impl->count;
  if (index < 0 || index > impl->count) return E_INVALIDARG;
  if (count == 0) return S_OK;
  // The source may lie inside the list itself: copy it out before growing.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(items),
                            static_cast<const uint8_t*>(items) + static_cast<size_t>(count) * impl->itemSize);
  HRESULT hr = Reserve(impl, static_cast<int64_t>(impl->count) + count);
  if (FAILED(hr)) return hr;
  // Opens the gap; the ranges overlap when the tail is longer than the gap, hence memmove. Slot
  // addresses are worked out only now, because Reserve may have moved the array.
  std::memmove(ItemAt(impl, index + count), ItemAt(impl, index),
               static_cast<size_t>(impl->count - index) * impl->itemSize);
  std::memcpy(ItemAt(impl, index), copy.data(), copy.size());
  impl->count += count;
  // Called once all new items are in place and counted, so the callback sees the list in its final
  // state.
  if (impl->onInsert)
    for (int i = index; i < index + count; ++i) impl->onInsert(impl, ItemAt(impl, i));
  return S_OK;
}

// Removes up to `count` items, or all from `index` on for -1. With 5 items, index 3 and count 10
// removes 2. S_FALSE says that nothing was removed; bit 0 of `flag` also gives spare memory back.
HRESULT QzList_DeleteList(tQZLIST* list, int index, int count, DWORD flag) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (index < 0 || index > impl->count) return E_INVALIDARG;
  if (count == -1 || count > impl->count - index) count = impl->count - index;
  if (count < 0) return E_INVALIDARG;
  // Must precede the memmove, which overwrites the slots this reads.
  ReleaseOwned(impl, index, count);
  std::memmove(ItemAt(impl, index), ItemAt(impl, index + count),
               static_cast<size_t>(impl->count - index - count) * impl->itemSize);
  impl->count -= count;
  if (flag & 1) Shrink(impl);
  return count ? S_OK : S_FALSE;
}

HRESULT QzList_ArrayForceItemCount(tQZLIST* list, int count, DWORD /*flags*/) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (count < 0) return E_INVALIDARG;
  // Cutting goes through the normal delete, so callbacks run and owned blocks are freed; the
  // capacity stays.
  if (count < impl->count) return QzList_DeleteList(list, count, -1, 0);
  HRESULT hr = Reserve(impl, count);
  if (FAILED(hr)) return hr;
  // New slots are only zeroed: the insert callback does not run for them.
  std::memset(ItemAt(impl, impl->count), 0, static_cast<size_t>(count - impl->count) * impl->itemSize);
  impl->count = count;
  return S_OK;
}

HRESULT QzList_GrowAllocated(tQZLIST* list, int capacity) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (capacity < 0) return E_INVALIDARG;
  return Reserve(impl, capacity);
}

// Moves a block of items so that its first one ends at index `to`, counted in the finished list.
// From A B C D E, moving 2 items from 1 to 3 gives A D E B C. No callback runs, as no item enters
// or leaves.
HRESULT QzList_MoveRange(tQZLIST* list, int from, int to, int count) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (count < 0 || from < 0 || to < 0 || from + count > impl->count || to + count > impl->count)
    return E_INVALIDARG;
  if (count == 0 || from == to) return S_FALSE;
  uint8_t* base = static_cast<uint8_t*>(impl->items);
  const size_t size = impl->itemSize;
  // Moving a block is the same as swapping it with the items it passes over, which a single
  // rotation does in place.
  if (to < from)
    std::rotate(base + to * size, base + from * size, base + (from + count) * size);
  else
    std::rotate(base + from * size, base + (from + count) * size, base + (to + count) * size);
  return S_OK;
}

HRESULT QzList_Sort(tQZLIST* list, void* context, QZLISTCOMPARE compare) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (!compare) return E_INVALIDARG;
  if (impl->count < 2) return S_OK;
  // Stable sort of item indices, then one permutation pass.
  std::vector<int> order(impl->count);
  for (int i = 0; i < impl->count; ++i) order[i] = i;
  // Sorts indices, so the items stay put while the comparator reads them. It receives slot
  // addresses: in a pointer list that is the address of the pointer, not the pointer itself.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return compare(context, ItemAt(impl, a), ItemAt(impl, b)) < 0;
  });
  std::vector<uint8_t> sorted(static_cast<size_t>(impl->count) * impl->itemSize);
  for (int i = 0; i < impl->count; ++i)
    std::memcpy(sorted.data() + static_cast<size_t>(i) * impl->itemSize, ItemAt(impl, order[i]), impl->itemSize);
  // order[i] names the old index of the item that lands at i; the finished copy then replaces the
  // items in one go.
  std::memcpy(impl->items, sorted.data(), sorted.size());
  return S_OK;
}

HRESULT QzList_AllocItem(tQZLIST* list, int size, void** item) {
  return QzList_AllocAndInsertItem(list, -1, size, item);
}

// Works in two ways. In a list whose items are pointer-sized it allocates a zeroed block, stores
// its address in a new slot and returns the block; in other lists it returns the new slot itself.
HRESULT QzList_AllocAndInsertItem(tQZLIST* list, int index, int size, void** item) {
  if (item) *item = nullptr;
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (size <= 0) return E_INVALIDARG;
  if (!IsPointerList(impl)) {
    // A list of records: the new item is a zeroed slot inside the list.
    if (size > impl->itemSize) return E_INVALIDARG;
    // Resolved here as well as in QzList_InsertList, because the final index is needed to find the
    // slot afterwards.
    if (index == -1) index = impl->count;
    std::vector<uint8_t> zero(impl->itemSize, 0);
    HRESULT hr = QzList_InsertList(list, index, zero.data(), 1);
    if (SUCCEEDED(hr) && item) *item = ItemAt(impl, index);
    return hr;
  }
  void* block = std::calloc(1, static_cast<size_t>(size));
  if (!block) return E_OUTOFMEMORY;
  try {
    // Recorded before the insertion, so a failure at this point leaves just the block to free and
    // no slot pointing to it.
    impl->ownedBlocks.insert(block);
  } catch (...) {
    std::free(block);
    return E_OUTOFMEMORY;
  }
  HRESULT hr = QzList_InsertList(list, index, &block, 1);
  if (FAILED(hr)) {
    impl->ownedBlocks.erase(block);
    std::free(block);
    return hr;
  }
  if (item) *item = block;
  return S_OK;
}

// Resizes a block the list allocated and updates its slot. The block may move, so the caller must
// go on with the pointer returned in `item`; copies of the old one, in other slots too, are not
// updated.
HRESULT QzList_ReAllocItem(tQZLIST* list, int index, int size, void** item) {
  QzListImpl* impl = Impl(list);
  if (!impl) return QZ_E_NOLIST;
  if (!IsPointerList(impl) || size <= 0 || index < 0 || index >= impl->count) return E_INVALIDARG;
  void* old;
  std::memcpy(&old, ItemAt(impl, index), sizeof(old));
  // Pointers the caller inserted are refused, since they need not come from this heap and _msize
  // and realloc would be invalid on them.
  if (!impl->ownedBlocks.count(old)) return E_INVALIDARG;
  // Must be read before realloc, which may free the old block.
  size_t oldSize = _msize(old);
  void* block = std::realloc(old, static_cast<size_t>(size));
  if (!block) return E_OUTOFMEMORY;
  // realloc leaves the added bytes undefined; growing from 16 to 24 clears the last 8.
  if (static_cast<size_t>(size) > oldSize)
    std::memset(static_cast<uint8_t*>(block) + oldSize, 0, size - oldSize);
  impl->ownedBlocks.erase(old);
  impl->ownedBlocks.insert(block);
  std::memcpy(ItemAt(impl, index), &block, sizeof(block));
  if (item) *item = block;
  return S_OK;
}

int QzList_FindSortedInsertIndexRange(const tQZLIST* list, const void* probe, int first, int last,
                                      QZLISTCOMPARE compare) {
  const QzListImpl* impl = Impl(list);
  if (!impl || !compare || first > impl->count) return -1;
  // An empty range gives its own start as the place to insert, so an empty list answers 0.
  if (!ClampRange(list, first, last)) return std::max(first, 0);
  // First index whose item sorts after the probe: equal items keep their order.
  int lo = first, hi = last + 1;
  // Items before lo do not sort after the probe, and those from hi on do. For 10 20 20 30 and a
  // probe of 20, lo goes from 0 to 3 and then hi from 4 to 3: the answer is 3, behind the equal
  // items.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (compare(nullptr, probe, ItemAt(const_cast<QzListImpl*>(impl), mid)) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Needs a list sorted by the same comparator. Searches pass a null context and the probe first, so
// a comparator shared with QzList_Sort must manage without its context.
int QzList_FindSortedItemRange(const tQZLIST* list, const void* probe, int first, int last,
                               QZLISTCOMPARE compare) {
  const QzListImpl* impl = Impl(list);
  if (!impl || !compare || !ClampRange(list, first, last)) return -1;
  // First item equal to the probe.
  int lo = first, hi = last + 1;
  // An equal item moves hi, not lo, so the search ends at the first of several: for 10 20 20 30
  // and a probe of 20 it gives 1.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (compare(nullptr, probe, ItemAt(const_cast<QzListImpl*>(impl), mid)) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo passes `last` when the whole range sorts before the probe, so it is checked before the slot
  // is read.
  if (lo <= last && compare(nullptr, probe, ItemAt(const_cast<QzListImpl*>(impl), lo)) == 0) return lo;
  return -1;
}

// Tries the items one by one, so the list need not be sorted; the first match wins.
int QzList_FindItemRange(const tQZLIST* list, const void* probe, int first, int last,
                         QZLISTCOMPARE compare) {
  const QzListImpl* impl = Impl(list);
  if (!impl || !compare || !ClampRange(list, first, last)) return -1;
  for (int i = first; i <= last; ++i)
    if (compare(nullptr, probe, ItemAt(const_cast<QzListImpl*>(impl), i)) == 0) return i;
  return -1;
}

// Compares the stored pointers themselves, not what they point to, and so answers -1 for a list
// whose items are not pointer-sized.
int QzList_FindSpecificItemRange(const tQZLIST* list, int first, int last, const void* value) {
  const QzListImpl* impl = Impl(list);
  if (!impl || !IsPointerList(impl) || !ClampRange(list, first, last)) return -1;
  for (int i = first; i <= last; ++i) {
    const void* item;
    std::memcpy(&item, ItemAt(const_cast<QzListImpl*>(impl), i), sizeof(item));
    if (item == value) return i;
  }
  return -1;
}

// Does nothing for a list created without QZLIST_F_LOCKED. The owning thread may enter again, but
// each call needs its own QzList_Unlock.
void QzList_Lock(tQZLIST* list) {
  if (QzListImpl* impl = Impl(list); impl && impl->hasLock) EnterCriticalSection(&impl->lock);
}

void QzList_Unlock(tQZLIST* list) {
  if (QzListImpl* impl = Impl(list); impl && impl->hasLock) LeaveCriticalSection(&impl->lock);
}

void QzList_SetThreadOwner(tQZLIST* list, DWORD threadId) {
  if (QzListImpl* impl = Impl(list)) impl->ownerThread = threadId;
}

DWORD QzList_GetThreadOwner(const tQZLIST* list) {
  const QzListImpl* impl = Impl(list);
  // 0 stands both for an invalid list and for one whose owner was never set.
  return impl ? impl->ownerThread : 0;
}
