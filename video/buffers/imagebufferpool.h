// CImageBufferPool: hands out every frame buffer of the render engine and is
// at the same time its frame cache. Buffers are grouped in size classes; a
// released buffer keeps its pixels and, once tagged with a content key, stays
// findable by that key until the pool needs its memory for another frame.
//
// Uses: Acquire, Lookup and the conversions hand out buffers with one use for
// the caller; every use ends with Release (or passes on through
// ReplaceBuffer, Tag, ConvertCopy, MakeWritable and ConvertFormat, which take
// the caller's use of the buffer passed in and give one of the buffer they
// return). Buffers the pool does not hold are ignored by the use and tag
// operations.
//
// Lent buffers (AcquireLent) show a picture a media stream lends: they are
// held and tagged like the others, never written (MakeWritable copies them),
// and a lent buffer goes, giving the picture back, when its last use ends
// untagged, or when more than kPoolLentCached of them wait unused in the
// cache.
//
// Locks: one recursive lock guards the pool; a buffer's GetData takes the
// release list's lock, always after the pool's (never the other way). A lent
// picture is given back under the pool's lock: its Release must not call into
// the engine.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "video/buffers/imagebuffer.h"
#include "video/lockorder.h"
#include "video/buffers/releasepool.h"
#include "video/sha1hash.h"

struct ImageBufferPoolEntry {
  int32_t uses;             // holders; 0 = free or cached
  IHash* key;               // the frame's cache key, owned; null when none
  CImageBuffer* buffer;     // owned
  uint64_t lastUse;         // use sequence at the last acquisition or hit
  int32_t hits;             // cache hits since the frame was tagged
  int32_t expectedPickups;  // 1 when somebody will come for the tagged frame
  HRESULT result;           // the producer's code, handed to whoever finds the frame
  uint32_t flags;           // kPoolEntryPrefetched
};
constexpr uint32_t kPoolEntryPrefetched = 1;

struct ImageBufferSizeClass {
  int32_t reservations;
  uint64_t minimumSize;  // smallest image size of the class
  uint64_t endSize;      // first size beyond the class; capacity of every buffer it makes
  uint64_t budget;       // bytes the class may keep for cached frames
  int32_t growthCount;   // buffers it makes before recycling cached frames without budget room
  uint64_t total;        // bytes of its buffers as made
  tQZLIST* entries;      // ImageBufferPoolEntry records
};

// Counts over the whole pool, for diagnostics and tests.
struct ImageBufferPoolStats {
  int32_t classes;
  int32_t buffers;
  int32_t inUse;         // entries with holders
  int32_t cached;        // unused tagged entries
  int64_t uses;          // the sum of all use counts
  uint64_t totalBytes;   // the classes' totals
  int32_t listedViews;   // entries of the release list
  int32_t mappedViews;   // buffers whose view is mapped
  int64_t lookups;       // Lookup calls with a key since the pool was made
  int64_t lookupHits;    // those that found a frame
  int32_t lent;          // lent buffers held or cached
};

// Unused lent buffers the cache keeps findable at most (the oldest go first).
constexpr int32_t kPoolLentCached = 8;

class CImageBufferPool {
 public:
  // A new pool with its release list; null when memory runs out.
  static CImageBufferPool* Create();
  virtual ~CImageBufferPool();
  CImageBufferPool(const CImageBufferPool&) = delete;
  CImageBufferPool& operator=(const CImageBufferPool&) = delete;

  // Holds the pool's lock across several calls (recursive).
  void Lock();
  void Unlock();

  // A buffer of that format with one use, its view mapped; null when it
  // cannot be had (recorded as out of memory when recordFailure is set).
  CImageBuffer* Acquire(int32_t width, int32_t height, int32_t pixelType, double gamma, int recordFailure);
  // The same, filled with the colour (blue, green, red, alpha, 0..1); the
  // alpha flag is set for a translucent colour.
  CImageBuffer* AcquireFilled(int32_t width, int32_t height, int32_t pixelType, double gamma, const float colour[4],
                              int recordFailure);
  // A buffer holding `length` bytes of raw data described by the header.
  CImageBuffer* AcquireRaw(uint32_t length, const BITMAPINFOHEADER* header);
  // A buffer with one use showing the lent picture as width x height of the
  // pixel type at the stride (0: the natural row); it holds a reference on
  // the picture while it lasts. Null when the picture is smaller than the
  // description or memory runs out.
  CImageBuffer* AcquireLent(IQzLentPicture* picture, int32_t width, int32_t height, int32_t pixelType, double gamma,
                            int32_t stride);
  void Release(CImageBuffer* buffer);
  void AddUses(CImageBuffer* buffer, int32_t delta);
  // Copies the alpha flag of the old buffer to the new one, releases the old.
  CImageBuffer* ReplaceBuffer(CImageBuffer* oldBuffer, CImageBuffer* newBuffer);
  // Tags the frame with a copy of the key and the producer's code so that
  // Lookup finds it once released. A buffer with other holders is copied
  // first and the copy tagged. Null when that copy cannot be made (the
  // caller's use is then gone); the buffer unchanged without key or entry.
  CImageBuffer* Tag(CImageBuffer* buffer, IHash* key, HRESULT code, int expectedPickup, int prefetched);
  // The frame tagged with an equal key, with one more use and its code; null when none.
  CImageBuffer* Lookup(IHash* key, HRESULT* code);
  // 1 when Lookup would find a frame; nothing changes.
  int IsCached(IHash* key, HRESULT* code);
  // The holders of a buffer of the pool (0 for one it does not hold).
  int32_t CountUses(const CImageBuffer* buffer);
  // A new buffer in that format holding the converted picture; the source
  // use is released either way. Null on failure.
  CImageBuffer* ConvertCopy(CImageBuffer* source, int32_t pixelType, double gamma, DWORD copyMode);
  // A buffer the caller alone holds, untagged, in that format.
  CImageBuffer* MakeWritable(CImageBuffer* buffer, int32_t pixelType, double gamma, DWORD copyMode, int recordFailure);
  // A buffer in that format: the buffer itself when it already is.
  CImageBuffer* ConvertFormat(CImageBuffer* buffer, int32_t pixelType, double gamma, DWORD copyMode,
                              int recordFailure);

  // The preview's frame cache: a class of exactly that frame size that keeps
  // cached frames up to the budget while reserved. E_OUTOFMEMORY when the
  // class cannot be made.
  HRESULT ReserveFrameSize(int32_t width, int32_t height, int32_t pixelType, uint64_t budget);
  void UnreserveFrameSize(int32_t width, int32_t height, int32_t pixelType);
  // Pending pickups above which rendered frames no longer protect themselves (0: never).
  void SetPickupLimit(uint64_t limit);
  void SetGenerationMark();
  void ClearGenerationMark();
  // Frames the preview may still put in the class of that size (0 without a generation mark).
  int32_t CountAvailable(int32_t width, int32_t height, int32_t pixelType);
  // Every cached frame becomes a plain free buffer.
  void ClearAllTags();
  // The release list's limit for mapped but unused views; the previous one.
  int32_t SetMappedViewLimit(int32_t bytes);
  // The classes' totals; in-use bytes of classes with a budget when asked.
  uint64_t GetTotalBytes(uint64_t* inUseBytes);
  uint64_t GetPendingPickups();
  int32_t CountReservedClasses();
  // 1 with the last recorded failure (code and first stack word); clears it when asked.
  int GetLastFailure(HRESULT* code, uint32_t* firstStackWord, int clear);
  void GetStatistics(ImageBufferPoolStats* stats);

 private:
  CImageBufferPool();
  bool Init();

  int FindSizeClass(uint64_t size) const;
  int AddSizeClass(uint64_t minimum, uint64_t end, int32_t reservations, uint64_t budget);
  // The bytes a class with a budget may keep now: its budget less the
  // decoded pictures the video cursors keep for scrubbing, which share it.
  static uint64_t Room(const ImageBufferSizeClass* sizeClass);
  int GetSizeClass(uint64_t size, bool* mayGrow);
  ImageBufferSizeClass* SizeClass(int index) const;
  CImageBuffer* AcquireBySize(uint64_t size);
  int TakeFreeEntry(int classIndex, bool mayGrow, bool* created);
  int CreateEntry(int classIndex);
  void SortForReuse(ImageBufferSizeClass* sizeClass);
  bool CanRecycle(const ImageBufferPoolEntry& entry, uint64_t pendingPickups) const;
  void ClearEntry(ImageBufferPoolEntry* entry);
  void DestroyEntry(ImageBufferSizeClass* sizeClass, int index);
  void TrimClasses();
  void TrimSizeClass(ImageBufferSizeClass* sizeClass);
  ImageBufferPoolEntry* FindEntry(const CImageBuffer* buffer, ImageBufferSizeClass** owner);
  void DropUse(ImageBufferPoolEntry* entry, int32_t delta);
  ImageBufferPoolEntry* FindLent(const CImageBuffer* buffer);
  ImageBufferPoolEntry* LookupLent(IHash* key);
  // A lent buffer whose last use ended: it goes untagged; tagged, the oldest
  // unused ones beyond kPoolLentCached go.
  void EndLentUse(ImageBufferPoolEntry* entry);
  void DestroyLent(int index);
  void DestroyUnusedLent();
  void RecordFailure(int32_t width, int32_t height);
  static uint64_t ImageSize(int32_t width, int32_t height, int32_t pixelType);

  tQZLIST* classes_ = nullptr;
  tQZLIST* lent_ = nullptr;  // ImageBufferPoolEntry records of lent buffers
  VideoRankedLock lock_{kLockRankImageBufferPool};
  int32_t lockDepth_ = 0;
  uint64_t useSequence_ = 0;
  int64_t lookups_ = 0;
  int64_t lookupHits_ = 0;
  uint64_t pickupLimit_ = 0;
  int32_t trimNeeded_ = 0;
  ReleasePoolEngine* releaseList_ = nullptr;
  int32_t generationMarkSet_ = 0;
  uint64_t generationMark_ = 0;
  HRESULT failureCode_ = S_OK;
  uint32_t failureStack_[32] = {};
  int32_t failureWidth_ = 0;
  int32_t failureHeight_ = 0;
};

// Growth count by the class's end size: 3 below 6 MiB, else 2.
constexpr uint64_t kPoolSmallClassEnd = 0x600000;
