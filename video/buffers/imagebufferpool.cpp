// Buffers, size classes, acquisition, release and trimming of the pool.
#include "video/buffers/imagebufferpool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/dib/qzdibops.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// Records by which the class list and each entry list start and grow.
constexpr int kListGrowth = 8;
constexpr double kClassSpan = 1.25;  // a new class takes requests up to 25 % above the first
// Number of buffers a class may reach whatever its budget, so a class without one can still hold a
// few: 3 when it ends below kPoolSmallClassEnd, otherwise 2.
constexpr int32_t kGrowthSmall = 3;
constexpr int32_t kGrowthLarge = 2;
constexpr float kOpaqueAlpha = 0.99999f;
constexpr DWORD kFillMode = 3;

// Holds the pool's lock for a scope. Public methods call one another while holding it, as
// AcquireFilled does with Acquire, so the lock has to allow nested entry by one thread.
class PoolLock {
 public:
  explicit PoolLock(CImageBufferPool* pool) : pool_(pool) { pool_->Lock(); }
  ~PoolLock() { pool_->Unlock(); }

 private:
  CImageBufferPool* pool_;
};

struct ReuseOrder {
  int32_t generationMarkSet;
};

// Reuse order: unused before used; unused untagged before tagged; untagged by
// last use, oldest first; tagged, while the generation mark is set,
// prefetched first, then by last use, oldest first.
int CompareForReuse(void* context, const void* a, const void* b) {
  const auto& x = *static_cast<const ImageBufferPoolEntry*>(a);
  const auto& y = *static_cast<const ImageBufferPoolEntry*>(b);
  if (x.uses != y.uses) return x.uses < y.uses ? -1 : 1;
  const bool xTagged = x.buffer->IsTagged() != 0, yTagged = y.buffer->IsTagged() != 0;
  // An untagged buffer last used at 9 thus still comes before a tagged one last used at 3: empty
  // buffers are spent before cached frames, whatever their age.
  if (x.uses == 0 && xTagged != yTagged) return xTagged ? 1 : -1;
  if (xTagged && yTagged && static_cast<const ReuseOrder*>(context)->generationMarkSet) {
    const bool xPre = (x.flags & kPoolEntryPrefetched) != 0, yPre = (y.flags & kPoolEntryPrefetched) != 0;
    if (xPre != yPre) return xPre ? -1 : 1;
  }
  if (x.lastUse != y.lastUse) return x.lastUse < y.lastUse ? -1 : 1;
  return 0;
}

// The pointer stands for a position in the list, not for a certain buffer: after a sort, insertion
// or deletion it must be fetched again.
ImageBufferPoolEntry* EntryAt(const ImageBufferSizeClass* sizeClass, int index) {
  return QzList_Item<ImageBufferPoolEntry>(sizeClass->entries, index);
}

}  // namespace

CImageBufferPool::CImageBufferPool() = default;

CImageBufferPool* CImageBufferPool::Create() {
  CImageBufferPool* pool = new (std::nothrow) CImageBufferPool();
  if (!pool) return nullptr;
  // The destructor copes with a pool that has no lists yet, so a half-made pool can simply be
  // deleted.
  if (!pool->Init()) {
    delete pool;
    return nullptr;
  }
  return pool;
}

bool CImageBufferPool::Init() {
  releaseList_ = new (std::nothrow) ReleasePoolEngine();
  return releaseList_ != nullptr;
}

CImageBufferPool::~CImageBufferPool() {
  if (classes_) {
    for (int c = 0; c < classes_->count; ++c) {
      ImageBufferSizeClass* sizeClass = SizeClass(c);
      if (!sizeClass->entries) continue;
      for (int i = 0; i < sizeClass->entries->count; ++i) {
        ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
        if (entry->key) entry->key->Release();
        // Deleting a buffer takes it off the release list and drops its reference on it, so the
        // pool lets go of its own reference only after all buffers are gone.
        delete entry->buffer;
      }
      QzList_Destroy(sizeClass->entries);
    }
    QzList_Destroy(classes_);
  }
  if (lent_) {
    while (lent_->count > 0) DestroyLent(lent_->count - 1);
    QzList_Destroy(lent_);
  }
  if (releaseList_) {
    releaseList_->Clear();
    releaseList_->Release();
  }
}

void CImageBufferPool::Lock() {
  lock_.Enter();
  // Changed only between Enter and Leave, so the lock itself guards the depth.
  ++lockDepth_;
}

void CImageBufferPool::Unlock() {
  --lockDepth_;
  lock_.Leave();
}

uint64_t CImageBufferPool::ImageSize(int32_t width, int32_t height, int32_t pixelType) {
  if (width < 1 || height < 1) return 0;
  const int32_t size = CImageBuffer::ComputeImageSize(width, height, pixelType, 0);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

ImageBufferSizeClass* CImageBufferPool::SizeClass(int index) const {
  return QzList_Item<ImageBufferSizeClass>(classes_, index);
}

int CImageBufferPool::FindSizeClass(uint64_t size) const {
  if (!classes_) return -1;
  for (int c = 0; c < classes_->count; ++c) {
    const ImageBufferSizeClass* sizeClass = SizeClass(c);
    // The range is half open: a class from 1000 to 1251 takes 1250 but not 1251.
    if (sizeClass->minimumSize <= size && size < sizeClass->endSize) return c;
  }
  return -1;
}

int CImageBufferPool::AddSizeClass(uint64_t minimum, uint64_t end, int32_t reservations, uint64_t budget) {
  if (!classes_ && FAILED(QzList_CreateEx(&classes_, sizeof(ImageBufferSizeClass), kListGrowth, kListGrowth, 0)))
    return -1;
  ImageBufferSizeClass record{};
  record.reservations = reservations;
  record.minimumSize = minimum;
  record.endSize = end;
  record.budget = budget;
  record.growthCount = end < kPoolSmallClassEnd ? kGrowthSmall : kGrowthLarge;
  if (FAILED(QzList_CreateEx(&record.entries, sizeof(ImageBufferPoolEntry), kListGrowth, kListGrowth, 0))) return -1;
  // Keeps the classes sorted by minimum size, on which the cutting below relies. The classes
  // behind the new one move up by one index, so class indices and pointers from before this call
  // no longer hold.
  int index = 0;
  while (index < classes_->count && SizeClass(index)->minimumSize < minimum) ++index;
  if (FAILED(QzList_InsertList(classes_, index, &record, 1))) {
    QzList_Destroy(record.entries);
    return -1;
  }
  // Classes never overlap: a class ends where the next begins.
  for (int c = 0; c + 1 < classes_->count; ++c) {
    ImageBufferSizeClass* sizeClass = SizeClass(c);
    const uint64_t next = SizeClass(c + 1)->minimumSize;
    // With a class from 1000 to 1251 in place, a new one for 900 would end at 1126 and is cut to
    // 1000.
    if (sizeClass->endSize > next) sizeClass->endSize = next;
  }
  return index;
}

uint64_t CImageBufferPool::Room(const ImageBufferSizeClass* sizeClass) {
  if (sizeClass->budget == 0) return 0;
  const uint64_t kept = static_cast<uint64_t>(std::max<int64_t>(0, QzKeptPictures_Bytes()));
  // Kept pictures count against the budget, and the inner minimum stops the unsigned subtraction
  // from wrapping: a budget of 100 with 30 kept leaves 70, with 150 kept it leaves 0.
  return sizeClass->budget - std::min(sizeClass->budget, kept);
}

int CImageBufferPool::GetSizeClass(uint64_t size, bool* mayGrow) {
  int index = FindSizeClass(size);
  // A size no class covers gets one of its own, starting exactly there. For 1000 the end is 1 +
  // 1250 = 1251, so slightly larger requests later share its buffers.
  if (index < 0) index = AddSizeClass(size, 1 + static_cast<uint64_t>(kClassSpan * static_cast<double>(size)), 0, 0);
  if (index < 0) return -1;
  const ImageBufferSizeClass* sizeClass = SizeClass(index);
  *mayGrow = sizeClass->total < Room(sizeClass) || sizeClass->entries->count < sizeClass->growthCount;
  return index;
}

void CImageBufferPool::SortForReuse(ImageBufferSizeClass* sizeClass) {
  ReuseOrder order{generationMarkSet_};
  QzList_Sort(sizeClass->entries, &order, CompareForReuse);
}

uint64_t CImageBufferPool::GetPendingPickups() {
  PoolLock hold(this);
  uint64_t pending = 0;
  if (!classes_) return 0;
  for (int c = 0; c < classes_->count; ++c) {
    const ImageBufferSizeClass* sizeClass = SizeClass(c);
    for (int i = 0; i < sizeClass->entries->count; ++i) {
      const ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
      // Only outstanding pickups add up: 3 expected with 1 hit adds 2, while 1 expected with 4
      // hits adds nothing and does not offset other entries.
      if (entry->expectedPickups > entry->hits) pending += static_cast<uint64_t>(entry->expectedPickups - entry->hits);
    }
  }
  return pending;
}

bool CImageBufferPool::CanRecycle(const ImageBufferPoolEntry& entry, uint64_t pendingPickups) const {
  if (pickupLimit_ == 0) return true;
  // Frames still awaited are protected until too many pile up. With a limit of 10 and 12 pending
  // any entry may go; with 8 pending only one whose hits have reached its expected pickups.
  return pendingPickups > pickupLimit_ || entry.expectedPickups - entry.hits <= 0;
}

// Turns a cached frame into an empty buffer without touching its memory, so the class total stays
// as it is. The caller must have made sure that nobody uses the entry.
void CImageBufferPool::ClearEntry(ImageBufferPoolEntry* entry) {
  if (entry->key) entry->key->Release();
  entry->key = nullptr;
  entry->lastUse = 0;
  entry->hits = 0;
  entry->expectedPickups = 0;
  entry->result = S_OK;
  entry->flags = 0;
  CImageBuffer* buffer = entry->buffer;
  buffer->tagged_ = 0;
  buffer->gamma_ = 0.0;
  buffer->raw_ = 0;
  buffer->alpha_ = 0;
  buffer->knownOpaque_ = false;
  // A cleared pixel type no longer matches the format asked for, which makes Acquire describe the
  // recycled buffer again.
  buffer->pixelType_ = 0;
  buffer->sourceInfo_ = 0;
}

void CImageBufferPool::DestroyEntry(ImageBufferSizeClass* sizeClass, int index) {
  ImageBufferPoolEntry* entry = EntryAt(sizeClass, index);
  if (entry->key) entry->key->Release();
  // Subtracts the size that was added at creation. Neither capacity_ nor endSize will do: the
  // buffer may since have been given other memory, and AddSizeClass may have cut the class's end.
  const uint64_t bytes = entry->buffer->createdCapacity_;
  sizeClass->total = sizeClass->total > bytes ? sizeClass->total - bytes : 0;
  delete entry->buffer;
  QzList_DeleteList(sizeClass->entries, index, 1, 0);
}

int CImageBufferPool::CreateEntry(int classIndex) {
  ImageBufferSizeClass* sizeClass = SizeClass(classIndex);
  CImageBuffer* buffer = new (std::nothrow) CImageBuffer();
  if (!buffer) return -1;
  buffer->SetReleaseList(releaseList_);
  // The mapping has the size of the class's upper end, not of the request, so the buffer can later
  // serve any request of this class.
  if (!buffer->CreateMapping(sizeClass->endSize)) {
    delete buffer;
    return -1;
  }
  buffer->createdCapacity_ = sizeClass->endSize;
  ImageBufferPoolEntry entry{};
  entry.buffer = buffer;
  // Position -1 appends, which is why the new entry's index is count - 1.
  if (FAILED(QzList_InsertList(sizeClass->entries, -1, &entry, 1))) {
    delete buffer;
    return -1;
  }
  sizeClass->total += sizeClass->endSize;
  return sizeClass->entries->count - 1;
}

// Returns the index of an entry that is ready to be handed out but not yet counted as used, or -1.
// The sort here reorders the class, so earlier entry pointers no longer name the same buffers.
int CImageBufferPool::TakeFreeEntry(int classIndex, bool mayGrow, bool* created) {
  ImageBufferSizeClass* sizeClass = SizeClass(classIndex);
  *created = false;
  SortForReuse(sizeClass);
  const int count = sizeClass->entries->count;
  if (count > 0) {
    ImageBufferPoolEntry* first = EntryAt(sizeClass, 0);
    // Looking at the first entry is enough: the sort puts unused untagged buffers ahead of all
    // others.
    if (first->uses == 0 && !first->buffer->IsTagged()) {
      ClearEntry(first);
      return 0;
    }
  }
  // While the class may grow, a new buffer is preferred to dropping a cached frame. Once it is
  // full, the oldest frame that CanRecycle allows is given up.
  if (!mayGrow) {
    const uint64_t pending = GetPendingPickups();
    for (int i = 0; i < count; ++i) {
      ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
      // Used entries sort last, so the first one ends the search.
      if (entry->uses != 0) break;
      if (entry->buffer->IsTagged() && CanRecycle(*entry, pending)) {
        ClearEntry(entry);
        return i;
      }
    }
  }
  // Growing, or nothing recyclable: a new buffer all the same.
  const int index = CreateEntry(classIndex);
  *created = index >= 0;
  if (index >= 0) return index;
  // No memory for a new buffer: a cached frame gives way rather than the
  // request failing, a protected one only when nothing else is left.
  const uint64_t pending = GetPendingPickups();
  // The first pass respects CanRecycle and the second ignores it. The count taken before
  // CreateEntry still holds, since a failed creation leaves the list unchanged.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < count; ++i) {
      ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
      if (entry->uses != 0) break;
      if (pass == 0 && !CanRecycle(*entry, pending)) continue;
      ClearEntry(entry);
      return i;
    }
  return -1;
}

// Needs the lock to be held already, as Acquire and AcquireRaw do. The buffer comes back with one
// use and its pixels at hand, but still without the description of the new picture.
CImageBuffer* CImageBufferPool::AcquireBySize(uint64_t size) {
  if (size == 0) return nullptr;
  bool mayGrow = false;
  const int classIndex = GetSizeClass(size, &mayGrow);
  if (classIndex < 0) return nullptr;
  if (trimNeeded_) TrimClasses();
  // The decoders' kept pictures grew into the class's budget: its oldest
  // free buffers and cached frames give way to them.
  ImageBufferSizeClass* asked = SizeClass(classIndex);
  if (asked->budget > 0 && asked->total > Room(asked) + asked->endSize) TrimSizeClass(asked);
  bool created = false;
  const int index = TakeFreeEntry(classIndex, mayGrow, &created);
  if (index < 0) return nullptr;
  // The class is looked up anew by its index rather than through the pointer fetched before
  // trimming and taking an entry.
  ImageBufferSizeClass* sizeClass = SizeClass(classIndex);
  ImageBufferPoolEntry* entry = EntryAt(sizeClass, index);
  entry->uses += 1;
  // A counter rather than a clock, so each acquisition gets its own place in the order by last
  // use.
  entry->lastUse = ++useSequence_;
  entry->result = S_OK;
  CImageBuffer* buffer = entry->buffer;
  buffer->knownOpaque_ = false;  // handed out to be written
  // Besides mapping the view, this takes the buffer off the release list, so its view is not
  // unmapped while in use.
  if (buffer->GetData(0)) return buffer;
  // No view: the use is given back. A buffer that never held a picture, or
  // that has no memory left, goes; another keeps its mapping for later.
  entry->uses -= 1;
  if (created || (buffer->mapping_ == INVALID_HANDLE_VALUE && !buffer->pixels_)) DestroyEntry(sizeClass, index);
  return nullptr;
}

CImageBuffer* CImageBufferPool::Acquire(int32_t width, int32_t height, int32_t pixelType, double gamma,
                                        int recordFailure) {
  PoolLock hold(this);
  const uint64_t size = ImageSize(width, height, pixelType);
  if (size == 0) return nullptr;
  CImageBuffer* buffer = AcquireBySize(size);
  // A buffer whose description already fits is left alone. The gammas are compared exactly, so the
  // smallest difference leads to a new description.
  if (buffer && (buffer->GetWidth() != width || buffer->GetHeight() != height || buffer->pixelType_ != pixelType ||
                 buffer->gamma_ != gamma || buffer->raw_)) {
    if (buffer->capacity_ < size && !buffer->AllocatePrivate(size)) {
      // A recycled buffer that had to grow and could not: it goes, and the
      // caller hears of the failure instead of getting a buffer without memory.
      ImageBufferSizeClass* owner = nullptr;
      ImageBufferPoolEntry* entry = FindEntry(buffer, &owner);
      if (entry) {
        entry->uses = 0;
        // Entries lie side by side in the list's storage, so the distance from the first one is
        // the index that DestroyEntry needs.
        DestroyEntry(owner, static_cast<int>(entry - EntryAt(owner, 0)));
      }
      buffer = nullptr;
    } else {
      buffer->DescribeAs(width, height, pixelType, gamma, 0);
    }
  }
  // The one place where all failures past the size check meet; a size of 0 has returned earlier
  // and is not recorded.
  if (!buffer && recordFailure) RecordFailure(width, height);
  return buffer;
}

CImageBuffer* CImageBufferPool::AcquireFilled(int32_t width, int32_t height, int32_t pixelType, double gamma,
                                              const float colour[4], int recordFailure) {
  PoolLock hold(this);
  // Passes 0 so that the failure is recorded once, below, and only when this caller asked for it.
  CImageBuffer* buffer = Acquire(width, height, pixelType, gamma, 0);
  if (buffer && colour) {
    QzDibFillRect(buffer->GetHeader(), buffer->GetData(0), nullptr, buffer->GetStride(0), colour, kFillMode);
    // The alpha mark is set only for a colour that is not opaque: 0.5 sets it, 1.0 does not. The
    // small margin under 1 absorbs float rounding.
    if (colour[3] < kOpaqueAlpha) buffer->SetAlpha(1);
  }
  if (!buffer && recordFailure) RecordFailure(width, height);
  return buffer;
}

CImageBuffer* CImageBufferPool::AcquireRaw(uint32_t length, const BITMAPINFOHEADER* header) {
  PoolLock hold(this);
  CImageBuffer* buffer = AcquireBySize(length);
  if (!buffer) return nullptr;
  buffer->SetRaw(length, header);
  // SetRaw returns 0 in either case, so the pixels themselves show whether it got its memory. On
  // failure the use taken above has to be given back.
  if (!buffer->HasPixels()) {
    Release(buffer);
    return nullptr;
  }
  return buffer;
}

ImageBufferPoolEntry* CImageBufferPool::FindEntry(const CImageBuffer* buffer, ImageBufferSizeClass** owner) {
  if (buffer && buffer->IsLent()) {
    // Lent buffers belong to no size class, so callers that ask for the owner must expect null.
    if (owner) *owner = nullptr;
    return FindLent(buffer);
  }
  if (!buffer || !classes_) return nullptr;
  auto search = [&](int c) -> ImageBufferPoolEntry* {
    ImageBufferSizeClass* sizeClass = SizeClass(c);
    for (int i = 0; i < sizeClass->entries->count; ++i) {
      ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
      if (entry->buffer != buffer) continue;
      if (owner) *owner = sizeClass;
      return entry;
    }
    return nullptr;
  };
  // First the class of its size, then all of them.
  const uint64_t size = buffer->raw_ ? static_cast<uint64_t>(static_cast<uint32_t>(buffer->stride_))
                                     : ImageSize(buffer->GetWidth(), buffer->GetHeight(), buffer->pixelType_);
  const int likely = FindSizeClass(size);
  if (likely >= 0)
    if (ImageBufferPoolEntry* entry = search(likely)) return entry;
  for (int c = 0; c < classes_->count; ++c)
    if (c != likely)
      if (ImageBufferPoolEntry* entry = search(c)) return entry;
  return nullptr;
}

void CImageBufferPool::DropUse(ImageBufferPoolEntry* entry, int32_t delta) {
  const int32_t before = entry->uses;
  // Clamped at 0, so one release too many cannot make the count negative and hide a later use.
  entry->uses = std::max(0, before + delta);
  // Only the step from used to unused goes on. From 1 with -1 the buffer is handed to the release
  // list; from 0 with -1 nothing happens, and it is not listed twice.
  if (entry->uses != 0 || before == 0) return;
  if (entry->buffer->IsLent()) EndLentUse(entry);
  else releaseList_->Touch(entry->buffer, 1);
}

void CImageBufferPool::Release(CImageBuffer* buffer) {
  PoolLock hold(this);
  // A null buffer, or one the pool does not know, finds no entry and is ignored.
  if (ImageBufferPoolEntry* entry = FindEntry(buffer, nullptr)) DropUse(entry, -1);
}

int32_t CImageBufferPool::CountUses(const CImageBuffer* buffer) {
  PoolLock hold(this);
  const ImageBufferPoolEntry* entry = FindEntry(buffer, nullptr);
  return entry ? entry->uses : 0;
}

void CImageBufferPool::AddUses(CImageBuffer* buffer, int32_t delta) {
  PoolLock hold(this);
  // A negative delta works like that many releases, including what follows when the count reaches
  // 0.
  if (ImageBufferPoolEntry* entry = FindEntry(buffer, nullptr)) DropUse(entry, delta);
}

CImageBuffer* CImageBufferPool::ReplaceBuffer(CImageBuffer* oldBuffer, CImageBuffer* newBuffer) {
  PoolLock hold(this);
  if (oldBuffer && newBuffer) newBuffer->SetAlpha(oldBuffer->GetAlpha());
  // The alpha is copied first, because after the release the old buffer may be recycled. When both
  // are the same buffer its use is kept, and with no new buffer the old one is still released.
  if (oldBuffer && oldBuffer != newBuffer) Release(oldBuffer);
  return newBuffer;
}

void CImageBufferPool::TrimClasses() {
  if (classes_)
    for (int c = 0; c < classes_->count; ++c) {
      ImageBufferSizeClass* sizeClass = SizeClass(c);
      // One buffer's worth of slack avoids trimming at each small excess. With room for 100 and
      // buffers of 30, a total of 120 stays, while 150 is cut to 120 and then to 90.
      if (sizeClass->total > Room(sizeClass) + sizeClass->endSize) TrimSizeClass(sizeClass);
    }
  trimNeeded_ = 0;
}

void CImageBufferPool::TrimSizeClass(ImageBufferSizeClass* sizeClass) {
  const uint64_t room = Room(sizeClass);
  // Does nothing while the total lies below the room. A class without a budget has room 0, so it
  // gives up all its unused buffers.
  if (sizeClass->total < room) return;
  // Free buffers go first, oldest first, then cached frames, oldest first.
  SortForReuse(sizeClass);
  while (sizeClass->entries->count > 0 && sizeClass->total >= room) {
    // Behind the first used entry there are only used ones, so trimming stops here even when the
    // class is still too large.
    if (EntryAt(sizeClass, 0)->uses != 0) break;
    DestroyEntry(sizeClass, 0);
  }
}

int32_t CImageBufferPool::SetMappedViewLimit(int32_t bytes) {
  PoolLock hold(this);
  const int32_t previous = releaseList_->GetLimit();
  releaseList_->SetLimit(bytes);
  // Applies the new limit at once rather than with the next buffer released. The old limit is
  // returned so that the caller can restore it.
  releaseList_->Trim();
  return previous;
}

uint64_t CImageBufferPool::GetTotalBytes(uint64_t* inUseBytes) {
  PoolLock hold(this);
  uint64_t total = 0, inUse = 0;
  if (classes_)
    for (int c = 0; c < classes_->count; ++c) {
      const ImageBufferSizeClass* sizeClass = SizeClass(c);
      total += sizeClass->total;
      // Classes without a budget count towards the total but not towards the bytes in use, so the
      // two figures do not cover the same buffers. Lent pictures appear in neither.
      if (sizeClass->budget == 0) continue;
      for (int i = 0; i < sizeClass->entries->count; ++i) {
        const ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
        if (entry->uses > 0) inUse += entry->buffer->capacity_;
      }
    }
  if (inUseBytes) *inUseBytes = inUse;
  return total;
}

int32_t CImageBufferPool::CountReservedClasses() {
  PoolLock hold(this);
  int32_t count = 0;
  if (classes_)
    for (int c = 0; c < classes_->count; ++c)
      if (SizeClass(c)->budget > 0) ++count;
  return count;
}

void CImageBufferPool::RecordFailure(int32_t width, int32_t height) {
  // The code and size are stored before the stack is examined, so the failure is on record even
  // when one of the early returns below skips the copy.
  failureCode_ = E_OUTOFMEMORY;
  failureWidth_ = width;
  failureHeight_ = height;
  // A diagnostic copy of the words above this frame, when they lie in the
  // committed part of the stack.
  std::memset(failureStack_, 0, sizeof(failureStack_));
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(reinterpret_cast<void*>(frame), &region, sizeof(region)) != sizeof(region)) return;
  // Tested against the end of the region, because the words are read upwards from this frame and
  // must not run past it.
  const uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  if (region.State != MEM_COMMIT || frame + sizeof(failureStack_) > end) return;
  for (size_t i = 0; i < 32; ++i) failureStack_[i] = reinterpret_cast<const volatile uint32_t*>(frame)[i];
}

int CImageBufferPool::GetLastFailure(HRESULT* code, uint32_t* firstStackWord, int clear) {
  PoolLock hold(this);
  if (failureCode_ == S_OK) return 0;
  if (code) *code = failureCode_;
  if (firstStackWord) *firstStackWord = failureStack_[0];
  // Only the code is reset, which is what marks a failure as present. The size and the stack words
  // stay until the next failure overwrites them.
  if (clear) failureCode_ = S_OK;
  return 1;
}

void CImageBufferPool::GetStatistics(ImageBufferPoolStats* stats) {
  PoolLock hold(this);
  *stats = ImageBufferPoolStats{};
  if (classes_)
    for (int c = 0; c < classes_->count; ++c) {
      const ImageBufferSizeClass* sizeClass = SizeClass(c);
      ++stats->classes;
      stats->totalBytes += sizeClass->total;
      for (int i = 0; i < sizeClass->entries->count; ++i) {
        const ImageBufferPoolEntry* entry = EntryAt(sizeClass, i);
        ++stats->buffers;
        stats->uses += entry->uses;
        if (entry->uses > 0) ++stats->inUse;
        // Cached means tagged and unused; a tagged frame that someone holds counts as in use
        // instead.
        if (entry->uses == 0 && entry->buffer->IsTagged()) ++stats->cached;
        if (entry->buffer->HasView()) ++stats->mappedViews;
      }
    }
  // Lent pictures have a list of their own and are not part of the buffer and use counts above.
  stats->lent = lent_ ? lent_->count : 0;
  stats->listedViews = releaseList_->GetCount();
  stats->lookups = lookups_;
  stats->lookupHits = lookupHits_;
}
