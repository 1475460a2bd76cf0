// What the drivers of both hosts keep between sessions: at exit the owner of
// the surfaces writes each device's driver class, name and the bytes its
// IPersistStream saves into the "External Control" subkey of the settings;
// at start-up a device gets its bytes back only when the saved class and name
// still match the device in that place (a changed device starts with its
// defaults). GUI thread.
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"

class CControlSurface;

constexpr wchar_t kSurfaceStateKey[] = L"External Control";

// The two hosts' record blocks in the subkey.
enum SurfaceStateHost { kSurfaceStateDevices = 0, kSurfaceStateViews = 1 };

// The subkey's metric ids of a host's block.
struct SurfaceStateMetrics {
  int count;      // how many devices were saved
  int classId;    // + i: the driver's class (16 bytes)
  int name;       // + i: the driver's name
  int size;       // + i: the saved bytes' length
  int state;      // + i: the saved bytes
};
const SurfaceStateMetrics& SurfaceState_MetricsOf(SurfaceStateHost host);

// Writes the host's devices under `applicationKey` and deletes the metrics of
// places saved before that hold no device now. S_OK, S_FALSE without that
// host or key, else the first failure of the store (the others still written).
HRESULT SurfaceState_Save(CControlSurface* manager, SurfaceStateHost host, HQZMETRIC applicationKey);
// Gives the host's devices their saved bytes. S_OK, S_FALSE without that
// host, key or saved block.
HRESULT SurfaceState_Restore(CControlSurface* manager, SurfaceStateHost host, HQZMETRIC applicationKey);

// Which control views are open (metric 3500 + the view's number, nonzero
// while open), recorded while their windows still exist; and those views
// opened again. S_FALSE without views or key.
HRESULT SurfaceState_RecordOpenViews(CControlSurface* manager, HQZMETRIC applicationKey);
HRESULT SurfaceState_ReopenViews(CControlSurface* manager, HQZMETRIC applicationKey);
