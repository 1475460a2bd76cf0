// The release list of frame buffers: the buffers whose views are mapped but
// unused, most recently released first. Once their total size passes a limit
// the oldest views are unmapped; the pixels stay in the buffers' file
// mappings and are mapped again when next needed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "video/lockorder.h"

class CImageBuffer;

// Item: the buffer class (capacity, HasView, UnmapView). DefaultLimit: the
// byte budget at construction. UnmapOnTrim: 1 when trimming unmaps views.
template <class Item, int32_t DefaultLimit, int UnmapOnTrim>
class ReleasePool {
 public:
  ReleasePool();
  virtual ~ReleasePool();
  ReleasePool(const ReleasePool&) = delete;
  ReleasePool& operator=(const ReleasePool&) = delete;

  // Deletes every entry equal to the item; the remaining count.
  int Remove(Item* item);
  // Puts a non-null item at the front (once); with trim set, trims. The count.
  int Touch(Item* item, int trim);
  // Walks from the front summing capacities; an entry that would pass the
  // limit has its view unmapped and leaves the list.
  void Trim();
  // Deletes the entries after the first whose items hold no view.
  void DropEmptyEntries();
  void SetLimit(int32_t bytes);
  int32_t GetLimit();
  int GetCount();
  void Clear();
  LONG AddRef();
  // Deletes the list at 0.
  LONG Release();
  // The list's lock, for a caller that must map a view and leave the list in one step.
  VideoRankedLock& Lock() { return lock_; }

 private:
  tQZLIST* entries_ = nullptr;
  volatile LONG refs_ = 1;
  VideoRankedLock lock_{kLockRankReleaseList};
  int32_t limit_ = DefaultLimit;
};

constexpr int32_t kReleaseListDefaultLimit = 268435456;  // 256 MiB of mapped but unused views

class ReleasePoolEngine final : public ReleasePool<CImageBuffer, kReleaseListDefaultLimit, 1> {
 public:
  ~ReleasePoolEngine() override = default;
};
