// The change feed of the control surfaces: every edit reports to it.
#pragma once

#include <windows.h>
#include <cstdint>

// One queued change (44 bytes).
struct ControlSurfaceChangeEvent {
  int32_t type;
  uint32_t scope;
  uint32_t mask;
  uint32_t words[8];  // the object word, then up to seven more
};
static_assert(sizeof(ControlSurfaceChangeEvent) == 44, "change event is 44 bytes");

// The object the control-surface manager hands each change to.
typedef void (*ControlSurfaceSink)(void* context, const ControlSurfaceChangeEvent& change, void* object);

// Queues a change event for the control surfaces; nothing without a manager.
HRESULT ControlSurface_NotifyChange(int type, uint32_t scope, uint32_t mask, void* object, uint32_t w1 = 0,
                                    uint32_t w2 = 0, uint32_t w3 = 0, uint32_t w4 = 0, uint32_t w5 = 0,
                                    uint32_t w6 = 0, uint32_t w7 = 0);
// Installs the manager (null removes it).
void ControlSurface_SetManager(ControlSurfaceSink sink, void* context);
// -1 when a manager exists and its devices are active, else 0.
int ControlSurface_IsActive();
