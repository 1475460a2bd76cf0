/*
 * Lends out 32-bit scratch DIBs from a two-slot pool and uses them to copy and scale between DIBs
 * of other pixel types. DibScratchCache_Get works out the bytes needed, then runs TryTake under
 * the pool's lock until it gets a DIB or has no reason left to wait, and in the end makes one
 * outside the pool. A slot can be reused once the pool holds its only reference, so a caller gives
 * a DIB back by dropping its pointer. DibScratchCache_Init must run before the pool is used.
 */
#include "ui/images/dibscratchcache.h"

#include <climits>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr int kScratchType = QZPIXEL_BGRA32_MASKS;
constexpr DWORD kRetryWaitMs = 1;
constexpr DWORD kPlainCopyFlags = 35;
constexpr int kNone = -1;

bool HasExactSize(const CQzDib* dib, int width, int height) {
  return dib->HasImage() && dib->Width() == width && dib->Height() == height;
}

// One pass under the lock; true when *result was filled or a DIB was made.
bool TryTake(tQZDIBSCRATCHCACHE* cache, CQzPtr<CQzDib>* result, int width, int height, DWORD need, bool* busy) {
  int freeSlot = kNone, candidate = kNone, provisional = kNone;
  DWORD bestShortfall = ULONG_MAX, bestCapacity = ULONG_MAX;
  const DWORD me = GetCurrentThreadId();
  for (int i = 0; i < tQZDIBSCRATCHCACHE::kSlots; ++i) {
    CQzPtr<CQzDib>& slot = cache->slots[i];
    if (!slot) {
      if (freeSlot == kNone) freeSlot = i;
      continue;
    }
    // An image with an outside reference must not be resized or handed out again.
    if (!Dib_IsUnique(slot.Get())) {
      if (cache->creators[i] != me) *busy = true;
      continue;
    }
    if (!slot->HasImage()) {
      slot = nullptr;
      if (freeSlot == kNone) freeSlot = i;
      continue;
    }
    if (HasExactSize(slot.Get(), width, height)) {
      if (slot->GetPixelType() != kScratchType) slot->Allocate(kScratchType, width, height);
      *result = slot.Get();
      return true;
    }
    const DWORD capacity = slot->GetCapacity();
    // With 1000 bytes needed, blocks of 1200 and 3000 lead to the 1200 one, which keeps the larger
    // block for larger requests. Blocks of 600 and 800 lead to the 800 one, which has to grow
    // least.
    if (capacity < need) {
      if (need - capacity < bestShortfall) bestShortfall = need - capacity, candidate = i;
    } else if (capacity < bestCapacity) {
      bestCapacity = capacity, provisional = i;
    }
  }
  if (provisional != kNone) {
    CQzPtr<CQzDib>& slot = cache->slots[provisional];
    slot->Allocate(kScratchType, width, height);  // fits the block: a failure keeps the old image
    *result = slot.Get();
    return true;
  }
  if (candidate != kNone) {
    CQzPtr<CQzDib>& slot = cache->slots[candidate];
    if (SUCCEEDED(slot->Allocate(kScratchType, width, height))) {
      *result = slot.Get();
      return true;
    }
    // The block could not grow, so it is let go before a new DIB is tried in a free slot.
    slot = nullptr;
    if (freeSlot == kNone) freeSlot = candidate;
  }
  if (freeSlot != kNone) {
    CQzDib* made = CQzDib::Create(kScratchType, width, height);
    if (!made) return false;
    cache->slots[freeSlot] = made;
    cache->creators[freeSlot] = me;
    *result = made;
    return true;
  }
  return false;
}

}  // namespace

void DibScratchCache_Init(tQZDIBSCRATCHCACHE* cache) {
  for (int i = 0; i < tQZDIBSCRATCHCACHE::kSlots; ++i) {
    cache->slots[i] = nullptr;
    cache->creators[i] = 0;
  }
  InitializeCriticalSection(&cache->lock);
}

void DibScratchCache_Free(tQZDIBSCRATCHCACHE* cache) {
  EnterCriticalSection(&cache->lock);
  for (CQzPtr<CQzDib>& slot : cache->slots) slot = nullptr;
  LeaveCriticalSection(&cache->lock);
  DeleteCriticalSection(&cache->lock);
}

// *result is cleared before the search, so a pooled DIB held only by that pointer can be reused by
// this very call. With 3 retries and a slot that comes free after two waits, 1 is returned.
int DibScratchCache_Get(tQZDIBSCRATCHCACHE* cache, CQzPtr<CQzDib>* result, int width, int height, int retries) {
  if (!result) return retries;
  *result = nullptr;
  if (!cache) return retries;
  BITMAPINFOHEADER header{};
  DWORD headerBytes = 0, pixelBytes = 0;
  if (FAILED(QzDibInfo(kScratchType, width, height, nullptr, 0, &header, &headerBytes, &pixelBytes))) return retries;
  const DWORD need = headerBytes + pixelBytes;
  for (;;) {
    bool busy = false;
    EnterCriticalSection(&cache->lock);
    const bool taken = TryTake(cache, result, width, height, need, &busy);
    LeaveCriticalSection(&cache->lock);
    if (taken) return retries;
    if (!busy || retries == 0) break;
    // The lock is released while sleeping so that other threads can use the pool. A negative count
    // is never lowered and so never reaches 0.
    Sleep(kRetryWaitMs);
    if (retries > 0) --retries;
  }
  // Every slot is held: a DIB for the caller alone.
  *result = CQzDib::Create(kScratchType, width, height);
  return retries;
}

HRESULT DibScratchCache_CopyConvert(tQZDIBSCRATCHCACHE* cache, CQzDib* destination, const CQzDib* source,
                                    DWORD scaleFlags) {
  if (!destination || !source || !destination->HasImage() || !source->HasImage()) return E_INVALIDARG;
  if (destination->Width() == source->Width() && destination->Height() == source->Height())
    return destination->CopyFrom(source, nullptr, nullptr, kPlainCopyFlags);
  CQzPtr<CQzDib> dstScratch, srcScratch;
  CQzDib* dst = destination;
  const CQzDib* src = source;
  if (!QzPixelType_IsBgra32(destination->GetPixelType())) {
    // The scratch image may hold old pixels, but the scaling below targets its whole rectangle.
    // While dstScratch holds it, the request for the source cannot get the same DIB.
    DibScratchCache_Get(cache, &dstScratch, destination->Width(), destination->Height(), 0);
    if (!dstScratch) return E_OUTOFMEMORY;
    dst = dstScratch.Get();
  }
  if (!QzPixelType_IsBgra32(source->GetPixelType())) {
    DibScratchCache_Get(cache, &srcScratch, source->Width(), source->Height(), 0);
    if (!srcScratch) return E_OUTOFMEMORY;
    HRESULT hr = srcScratch->CopyFrom(source, nullptr, nullptr, kPlainCopyFlags);
    if (FAILED(hr)) return hr;
    src = srcScratch.Get();
  }
  const RECT whole = dst->GetRect(), from = src->GetRect();
  HRESULT hr = dst->CopyFrom(src, &whole, &from, scaleFlags);
  // A destination that is not 32-bit is written only here, after the scaling has succeeded.
  if (SUCCEEDED(hr) && dst != destination) hr = destination->CopyFrom(dst, nullptr, nullptr, kPlainCopyFlags);
  return hr;
}

// The static initialiser runs Init once, even when several threads make the first call together.
tQZDIBSCRATCHCACHE* DibScratchCache_Program() {
  static tQZDIBSCRATCHCACHE* pool = [] {
    static tQZDIBSCRATCHCACHE storage;
    DibScratchCache_Init(&storage);
    return &storage;
  }();
  return pool;
}
