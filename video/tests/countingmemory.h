// Frame memory calls that count what is held and fail on request, installed
// for the length of a scope.
#pragma once

#include <atomic>

#include "video/buffers/framememory.h"

namespace video_test {

struct MemoryCounts {
  std::atomic<long> mappings{0};     // live file mappings
  std::atomic<long> views{0};        // live views
  std::atomic<long> allocations{0};  // live private blocks
  std::atomic<long> mapAttempts{0};
  std::atomic<long> allocateCalls{0};
  // Failures asked for: -1 never, 0 always, n > 0 the next n calls.
  std::atomic<long> failCreateMapping{-1};
  std::atomic<long> failMapView{-1};
  std::atomic<long> failAllocate{-1};
};

inline MemoryCounts& Counts() {
  static MemoryCounts counts;
  return counts;
}

inline bool ShouldFail(std::atomic<long>& rule) {
  long value = rule.load();
  while (value > 0) {
    // The last of the n failures turns the rule off (-1), not to "always" (0).
    if (rule.compare_exchange_weak(value, value == 1 ? -1 : value - 1)) return true;
  }
  return value == 0;
}

class CountingMemory {
 public:
  CountingMemory() {
    MemoryCounts& c = Counts();
    c.mappings = 0;
    c.views = 0;
    c.allocations = 0;
    c.mapAttempts = 0;
    c.allocateCalls = 0;
    c.failCreateMapping = -1;
    c.failMapView = -1;
    c.failAllocate = -1;
    previous_ = FrameMemory_SetOps(&kOps);
  }
  ~CountingMemory() { FrameMemory_SetOps(previous_); }
  CountingMemory(const CountingMemory&) = delete;
  CountingMemory& operator=(const CountingMemory&) = delete;

 private:
  static HANDLE CreateMapping(uint64_t bytes) {
    if (ShouldFail(Counts().failCreateMapping)) return nullptr;
    HANDLE h = FrameMemory_SystemOps().createMapping(bytes);
    if (h) ++Counts().mappings;
    return h;
  }
  static void* MapView(HANDLE mapping, uint64_t bytes) {
    ++Counts().mapAttempts;
    if (ShouldFail(Counts().failMapView)) return nullptr;
    void* view = FrameMemory_SystemOps().mapView(mapping, bytes);
    if (view) ++Counts().views;
    return view;
  }
  static void UnmapView(void* view) {
    --Counts().views;
    FrameMemory_SystemOps().unmapView(view);
  }
  static void CloseMapping(HANDLE mapping) {
    --Counts().mappings;
    FrameMemory_SystemOps().closeMapping(mapping);
  }
  static void* Allocate(uint64_t bytes) {
    ++Counts().allocateCalls;
    if (ShouldFail(Counts().failAllocate)) return nullptr;
    void* memory = FrameMemory_SystemOps().allocate(bytes);
    if (memory) ++Counts().allocations;
    return memory;
  }
  static void Release(void* memory) {
    --Counts().allocations;
    FrameMemory_SystemOps().release(memory);
  }
  static constexpr FrameMemoryOps kOps = {CreateMapping, MapView, UnmapView, CloseMapping, Allocate, Release};
  const FrameMemoryOps* previous_;
};

}  // namespace video_test
