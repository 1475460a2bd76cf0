// Lent buffers of the pool: pictures a media stream lends, shown by buffers
// of their own outside the size classes, held, tagged and found like the
// pool's other buffers, and given back when nobody holds them any more.
#include "video/buffers/imagebufferpool.h"

#include <cstdlib>
#include <new>

namespace {

constexpr int kLentListGrowth = 8;

class LentPoolLock {
 public:
  explicit LentPoolLock(CImageBufferPool* pool) : pool_(pool) { pool_->Lock(); }
  ~LentPoolLock() { pool_->Unlock(); }

 private:
  CImageBufferPool* pool_;
};

ImageBufferPoolEntry* LentAt(const tQZLIST* list, int index) { return QzList_Item<ImageBufferPoolEntry>(list, index); }

}  // namespace

CImageBuffer* CImageBufferPool::AcquireLent(IQzLentPicture* picture, int32_t width, int32_t height, int32_t pixelType,
                                            double gamma, int32_t stride) {
  if (!picture) return nullptr;
  const BYTE* pixels = picture->Pixels();
  const int32_t needed = CImageBuffer::ComputeImageSize(width, std::abs(height), pixelType, stride);
  if (!pixels || needed <= 0 || picture->Size() < static_cast<uint32_t>(needed)) return nullptr;
  LentPoolLock hold(this);
  if (!lent_ && FAILED(QzList_CreateEx(&lent_, sizeof(ImageBufferPoolEntry), kLentListGrowth, kLentListGrowth, 0)))
    return nullptr;
  CImageBuffer* buffer = new (std::nothrow) CImageBuffer();
  if (!buffer) return nullptr;
  // Read only: the pixels are the picture's, which the stream never changes
  // while it is lent.
  buffer->Borrow(picture, const_cast<BYTE*>(pixels), picture->Size());
  buffer->DescribeAs(width, height, pixelType, gamma, stride);
  ImageBufferPoolEntry entry{};
  entry.uses = 1;
  entry.buffer = buffer;
  entry.lastUse = ++useSequence_;
  if (FAILED(QzList_InsertList(lent_, -1, &entry, 1))) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

ImageBufferPoolEntry* CImageBufferPool::FindLent(const CImageBuffer* buffer) {
  if (!lent_) return nullptr;
  for (int i = 0; i < lent_->count; ++i)
    if (LentAt(lent_, i)->buffer == buffer) return LentAt(lent_, i);
  return nullptr;
}

ImageBufferPoolEntry* CImageBufferPool::LookupLent(IHash* key) {
  if (!lent_ || !key) return nullptr;
  for (int i = 0; i < lent_->count; ++i) {
    ImageBufferPoolEntry* entry = LentAt(lent_, i);
    if (entry->key && entry->buffer->IsTagged() && entry->key->Compare(key) == 0) return entry;
  }
  return nullptr;
}

void CImageBufferPool::DestroyLent(int index) {
  ImageBufferPoolEntry* entry = LentAt(lent_, index);
  if (entry->key) entry->key->Release();
  CImageBuffer* buffer = entry->buffer;
  QzList_DeleteList(lent_, index, 1, 0);
  delete buffer;  // gives the picture back
}

void CImageBufferPool::EndLentUse(ImageBufferPoolEntry* entry) {
  if (!entry->key || !entry->buffer->IsTagged()) {
    DestroyLent(static_cast<int>(entry - LentAt(lent_, 0)));
    return;
  }
  // Kept findable; the oldest unused beyond the limit go.
  for (;;) {
    int unused = 0, oldest = -1;
    for (int i = 0; i < lent_->count; ++i) {
      const ImageBufferPoolEntry* e = LentAt(lent_, i);
      if (e->uses != 0) continue;
      ++unused;
      if (oldest < 0 || e->lastUse < LentAt(lent_, oldest)->lastUse) oldest = i;
    }
    if (unused <= kPoolLentCached) return;
    DestroyLent(oldest);
  }
}

void CImageBufferPool::DestroyUnusedLent() {
  if (!lent_) return;
  for (int i = lent_->count - 1; i >= 0; --i) {
    const ImageBufferPoolEntry* entry = LentAt(lent_, i);
    if (entry->uses == 0) DestroyLent(i);
  }
}
