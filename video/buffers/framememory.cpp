/*
 * Routes the memory calls for frame buffers through a table of function pointers that can be
 * swapped at run time, with the Windows calls as the default table.
 */
#include "video/buffers/framememory.h"

#include <atomic>

namespace {

HANDLE SystemCreateMapping(uint64_t bytes) {
  // The size goes in as two 32-bit halves: 0x140000000 bytes give a high part of 1 and a low part
  // of 0x40000000.
  return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                            static_cast<DWORD>(bytes), nullptr);
}
void* SystemMapView(HANDLE mapping, uint64_t bytes) {
  return MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(bytes));
}
void SystemUnmapView(void* view) { UnmapViewOfFile(view); }
void SystemCloseMapping(HANDLE mapping) { CloseHandle(mapping); }
void* SystemAllocate(uint64_t bytes) {
  if (bytes > SIZE_MAX) return nullptr;
  return VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
void SystemRelease(void* memory) { VirtualFree(memory, 0, MEM_RELEASE); }

const FrameMemoryOps kSystemOps = {SystemCreateMapping, SystemMapView, SystemUnmapView,
                                   SystemCloseMapping,  SystemAllocate, SystemRelease};
std::atomic<const FrameMemoryOps*> g_ops{&kSystemOps};

}  // namespace

const FrameMemoryOps& FrameMemory() { return *g_ops.load(std::memory_order_acquire); }
const FrameMemoryOps& FrameMemory_SystemOps() { return kSystemOps; }
const FrameMemoryOps* FrameMemory_SetOps(const FrameMemoryOps* ops) {
  // Just the pointer is stored, so an installed table must stay alive until another one replaces
  // it.
  return g_ops.exchange(ops ? ops : &kSystemOps, std::memory_order_acq_rel);
}
