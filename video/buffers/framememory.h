// The system memory behind frame buffers: anonymous file mappings with their
// views, and committed private memory. Every frame buffer takes and gives its
// memory through these calls, so that a test can count what is held and make
// a step fail.
#pragma once

#include <windows.h>

#include <cstdint>

struct FrameMemoryOps {
  // An anonymous read-write file mapping of `bytes`; null on failure.
  HANDLE (*createMapping)(uint64_t bytes);
  // A write view of the whole mapping; null on failure.
  void* (*mapView)(HANDLE mapping, uint64_t bytes);
  void (*unmapView)(void* view);
  void (*closeMapping)(HANDLE mapping);
  // Reserved and committed read-write memory; null on failure.
  void* (*allocate)(uint64_t bytes);
  void (*release)(void* memory);
};

// The calls in force: the system's unless a test installed others.
const FrameMemoryOps& FrameMemory();
// The system's own calls (a test's replacement forwards to them).
const FrameMemoryOps& FrameMemory_SystemOps();
// Installs replacement calls (null: the system's again); returns the previous.
// Only while no frame buffer is being created or freed.
const FrameMemoryOps* FrameMemory_SetOps(const FrameMemoryOps* ops);
