// The pool as frame cache: tags and look-ups by content key, private copies
// and conversions, frame-size reservations and the generation mark.
#include "video/buffers/imagebufferpool.h"

#include <cmath>
#include <cstring>

#include "kernel/dib/qzdibops.h"

namespace {

constexpr DWORD kPlainCopy = 3;

// Takes the pool's lock for a scope, so every early return gives it back. The lock is recursive,
// which lets Tag call ConvertCopy, and that call Acquire and Release, while holding it.
class ImageBufferPoolCachePoolLock {
 public:
  explicit ImageBufferPoolCachePoolLock(CImageBufferPool* pool) : pool_(pool) { pool_->Lock(); }
  ~ImageBufferPoolCachePoolLock() { pool_->Unlock(); }

 private:
  CImageBufferPool* pool_;
};

ImageBufferPoolEntry* ImageBufferPoolCacheEntryAt(const ImageBufferSizeClass* sizeClass, int index) {
  return QzList_Item<ImageBufferPoolEntry>(sizeClass->entries, index);
}

// A held frame needs both its key and the buffer's tag. At zero uses the key alone is enough, so a
// key left on an entry makes the frame findable again after its last release.
bool Findable(const ImageBufferPoolEntry& entry) {
  return entry.key && (entry.buffer->IsTagged() || entry.uses == 0);
}

}  // namespace

CImageBuffer* CImageBufferPool::Tag(CImageBuffer* buffer, IHash* key, HRESULT code, int expectedPickup,
                                    int prefetched) {
  ImageBufferPoolCachePoolLock hold(this);
  ImageBufferPoolEntry* entry = FindEntry(buffer, nullptr);
  if (!entry || !key) return buffer;
  // Tagging again with an equal key and the same code changes nothing, so the hit count and the
  // expected pickup of the first tagging survive.
  if (entry->key && buffer->IsTagged() && entry->result == code && entry->key->Compare(key) == 0) return buffer;
  // Other holders keep the original as it is. ConvertCopy takes the caller's use: with 3 uses the
  // original drops to 2 and the copy starts with 1. The entry has to be looked up again because it
  // belonged to the old buffer.
  if (entry->uses > 1) {
    buffer = ConvertCopy(buffer, buffer->GetPixelType(), buffer->GetGamma(), kPlainCopy);
    entry = buffer ? FindEntry(buffer, nullptr) : nullptr;
    if (!entry) return buffer;
  }
  // An entry that already has a key object keeps it, and only its content is replaced.
  if (!entry->key) entry->key = IHash_CreateSHA1();
  if (!entry->key) return buffer;  // not findable: the frame is simply not cached
  entry->key->Reset(key);
  // Stored finalised, so that equal content compares equal however far the
  // caller's key stood.
  entry->key->GetDigest(nullptr);
  entry->result = code;
  // Hits count per tagging. CountAvailable relies on this to tell whether a prefetched frame has
  // been picked up yet.
  entry->hits = 0;
  entry->flags = prefetched ? kPoolEntryPrefetched : 0;
  entry->expectedPickups = expectedPickup ? 1 : 0;
  buffer->tagged_ = 1;
  return buffer;
}

CImageBuffer* CImageBufferPool::Lookup(IHash* key, HRESULT* code) {
  ImageBufferPoolCachePoolLock hold(this);
  if (!key) return nullptr;
  // Lent pictures sit in a list of their own, which is searched before the size classes and works
  // even when no class exists.
  if (ImageBufferPoolEntry* entry = LookupLent(key)) {
    ++lookups_;
    ++lookupHits_;
    entry->uses += 1;
    entry->lastUse = ++useSequence_;
    entry->hits += 1;
    if (code) *code = entry->result;
    return entry->buffer;
  }
  if (!classes_) return nullptr;
  ++lookups_;
  for (int c = 0; c < classes_->count; ++c) {
    ImageBufferSizeClass* sizeClass = SizeClass(c);
    for (int i = 0; i < sizeClass->entries->count; ++i) {
      ImageBufferPoolEntry* entry = ImageBufferPoolCacheEntryAt(sizeClass, i);
      if (!Findable(*entry) || entry->key->Compare(key) != 0) continue;
      ++lookupHits_;
      // The use is added under the same lock as the search, so the frame cannot be recycled
      // between being found and being held.
      entry->uses += 1;
      entry->lastUse = ++useSequence_;
      entry->hits += 1;
      if (code) *code = entry->result;
      return entry->buffer;
    }
  }
  return nullptr;
}

// Searches in the same order as Lookup but takes no use. The answer can be outdated once the lock
// is released, unless the caller holds Lock() around this call and the next.
int CImageBufferPool::IsCached(IHash* key, HRESULT* code) {
  ImageBufferPoolCachePoolLock hold(this);
  if (!key) return 0;
  if (const ImageBufferPoolEntry* entry = LookupLent(key)) {
    if (code) *code = entry->result;
    return 1;
  }
  if (!classes_) return 0;
  for (int c = 0; c < classes_->count; ++c) {
    const ImageBufferSizeClass* sizeClass = SizeClass(c);
    for (int i = 0; i < sizeClass->entries->count; ++i) {
      const ImageBufferPoolEntry* entry = ImageBufferPoolCacheEntryAt(sizeClass, i);
      if (!Findable(*entry) || entry->key->Compare(key) != 0) continue;
      if (code) *code = entry->result;
      return 1;
    }
  }
  return 0;
}

CImageBuffer* CImageBufferPool::ConvertCopy(CImageBuffer* source, int32_t pixelType, double gamma, DWORD copyMode) {
  if (!source) return nullptr;
  CImageBuffer* copy = nullptr;
  // Raw data has no pixel format to convert: pixelType, gamma and copyMode are ignored, and row
  // 0's stride serves as the length in bytes.
  if (source->IsRaw()) {
    BITMAPINFOHEADER header = *source->GetHeader();
    copy = AcquireRaw(static_cast<uint32_t>(source->GetStride(0)), &header);
  } else {
    // Failure is not recorded here. MakeWritable and ConvertFormat record it themselves when their
    // caller asked for that.
    copy = Acquire(source->GetWidth(), source->GetHeight(), pixelType, gamma, 0);
  }
  if (copy) {
    // Both buffers are held here, so the pixels are copied outside the pool's
    // lock (unless the caller holds it): other threads keep using the pool.
    BYTE* from = source->GetData(0);
    BYTE* to = copy->GetData(0);
    bool copied = false;
    if (from && to && source->IsRaw()) {
      std::memcpy(to, from, static_cast<size_t>(static_cast<uint32_t>(source->GetStride(0))));
      copied = true;
    } else if (from && to) {
      copied = SUCCEEDED(QzDibCopy(copy->GetHeader(), to, nullptr, copy->GetStride(0), source->GetHeader(), from,
                                   nullptr, source->GetStride(0), copyMode, copy->GetGamma(), source->GetGamma()));
    }
    if (copied) {
      copy->SetAlpha(source->GetAlpha());
    } else {
      Release(copy);
      copy = nullptr;
    }
  }
  // Released only after the last read. Giving up the use earlier would let the pool reuse the
  // memory while it is being copied.
  Release(source);
  return copy;
}

CImageBuffer* CImageBufferPool::MakeWritable(CImageBuffer* buffer, int32_t pixelType, double gamma, DWORD copyMode,
                                             int recordFailure) {
  if (!buffer) return nullptr;
  // Read up front, because ConvertCopy ends the caller's use and the buffer must not be touched
  // afterwards, yet RecordFailure needs the size.
  const int32_t width = buffer->GetWidth(), height = buffer->GetHeight();
  CImageBuffer* result = nullptr;
  {
    ImageBufferPoolCachePoolLock hold(this);
    ImageBufferPoolEntry* entry = FindEntry(buffer, nullptr);
    const bool shared = entry && entry->uses > 1;
    // Any one of these forces a copy. Gamma is compared exactly, so even a tiny difference counts
    // as another format.
    if (buffer->IsTagged() || shared || buffer->IsLent() || buffer->GetPixelType() != pixelType ||
        buffer->GetGamma() != gamma) {
      result = nullptr;
    } else {
      if (entry) {
        // Clearing the tag alone would not do: Findable accepts any keyed entry at zero uses, so
        // the overwritten pixels would be found under the old key after release.
        if (entry->key) entry->key->Release();
        entry->key = nullptr;
        entry->expectedPickups = 0;
      }
      buffer->tagged_ = 0;
      buffer->knownOpaque_ = false;  // its caller writes it
      result = buffer;
    }
  }
  // Runs after the lock is dropped, so a long pixel copy does not block the pool. The caller's use
  // keeps the buffer alive meanwhile.
  if (!result) result = ConvertCopy(buffer, pixelType, gamma, copyMode);
  if (!result && recordFailure) {
    ImageBufferPoolCachePoolLock hold(this);
    RecordFailure(width, height);
  }
  return result;
}

CImageBuffer* CImageBufferPool::ConvertFormat(CImageBuffer* buffer, int32_t pixelType, double gamma, DWORD copyMode,
                                              int recordFailure) {
  if (!buffer) return nullptr;
  // Unlike MakeWritable, this returns a matching buffer even when it is shared, tagged or lent, so
  // the result is not necessarily writable.
  if (buffer->GetPixelType() == pixelType && buffer->GetGamma() == gamma) return buffer;
  const int32_t width = buffer->GetWidth(), height = buffer->GetHeight();
  CImageBuffer* result = ConvertCopy(buffer, pixelType, gamma, copyMode);
  if (!result && recordFailure) {
    ImageBufferPoolCachePoolLock hold(this);
    RecordFailure(width, height);
  }
  return result;
}

HRESULT CImageBufferPool::ReserveFrameSize(int32_t width, int32_t height, int32_t pixelType, uint64_t budget) {
  ImageBufferPoolCachePoolLock hold(this);
  const uint64_t size = ImageSize(width, height, pixelType);
  if (size == 0) return E_INVALIDARG;
  int index = FindSizeClass(size);
  // The range [size, size + 1) admits exactly one size: 8294400 bytes gives an end of 8294401.
  // Reservations start at 0 because the increment below counts this one.
  if (index < 0) index = AddSizeClass(size, size + 1, 0, budget);
  if (index < 0) return E_OUTOFMEMORY;
  ImageBufferSizeClass* sizeClass = SizeClass(index);
  // The first reservation sets the budget and later ones can only raise it: 100 MB followed by 60
  // MB stays at 100 MB.
  sizeClass->budget = sizeClass->reservations == 0 ? budget : std::max(sizeClass->budget, budget);
  sizeClass->reservations += 1;
  trimNeeded_ = 1;
  return S_OK;
}

void CImageBufferPool::UnreserveFrameSize(int32_t width, int32_t height, int32_t pixelType) {
  ImageBufferPoolCachePoolLock hold(this);
  const int index = FindSizeClass(ImageSize(width, height, pixelType));
  if (index < 0) return;
  ImageBufferSizeClass* sizeClass = SizeClass(index);
  if (sizeClass->reservations <= 0) return;
  // A raised budget stays until the last reservation goes, then drops to 0.
  if (--sizeClass->reservations == 0) sizeClass->budget = 0;
  trimNeeded_ = 1;
}

void CImageBufferPool::SetPickupLimit(uint64_t limit) {
  ImageBufferPoolCachePoolLock hold(this);
  pickupLimit_ = limit;
}

void CImageBufferPool::SetGenerationMark() {
  ImageBufferPoolCachePoolLock hold(this);
  // Every later hit gets a higher sequence number: with the mark at 40, the next one is stamped 41
  // and does not count as older.
  generationMark_ = useSequence_;
  generationMarkSet_ = 1;
}

void CImageBufferPool::ClearGenerationMark() {
  ImageBufferPoolCachePoolLock hold(this);
  generationMark_ = 0;
  // A separate flag is needed because 0 is also a valid mark, taken before any use.
  generationMarkSet_ = 0;
}

int32_t CImageBufferPool::CountAvailable(int32_t width, int32_t height, int32_t pixelType) {
  ImageBufferPoolCachePoolLock hold(this);
  if (!generationMarkSet_) return 0;
  const uint64_t size = ImageSize(width, height, pixelType);
  const int index = size ? FindSizeClass(size) : -1;
  if (index < 0) return 0;
  const ImageBufferSizeClass* sizeClass = SizeClass(index);
  int32_t count = 0;
  const uint64_t room = Room(sizeClass);
  // Tested before subtracting, since the unsigned difference would wrap. The quotient is rounded
  // to nearest: room 100, total 40 and size 25 give 2.4, so 2 frames.
  if (room > sizeClass->total)
    count += static_cast<int32_t>(std::lround(static_cast<double>(room - sizeClass->total) / size));
  for (int i = 0; i < sizeClass->entries->count; ++i) {
    const ImageBufferPoolEntry* entry = ImageBufferPoolCacheEntryAt(sizeClass, i);
    if (entry->uses != 0) continue;
    if (!entry->buffer->IsTagged()) {
      ++count;
    } else if (((entry->flags & kPoolEntryPrefetched) && entry->hits >= 1) || entry->lastUse < generationMark_) {
      ++count;
    }
  }
  return count;
}

void CImageBufferPool::ClearAllTags() {
  ImageBufferPoolCachePoolLock hold(this);
  // Done before the check for classes, so unused lent pictures go back even when no class exists.
  DestroyUnusedLent();
  if (!classes_) return;
  for (int c = 0; c < classes_->count; ++c) {
    const ImageBufferSizeClass* sizeClass = SizeClass(c);
    for (int i = 0; i < sizeClass->entries->count; ++i) {
      ImageBufferPoolEntry* entry = ImageBufferPoolCacheEntryAt(sizeClass, i);
      // Frames still held keep their tag and stay findable.
      if (entry->uses == 0 && entry->buffer->IsTagged()) ClearEntry(entry);
    }
  }
}
