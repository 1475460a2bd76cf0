// The records drivers read and apply by GUID (GetData, SetData). The GUID and
// the record's exact size select it; any other pair, or a GUID the host does
// not know, is E_INVALIDARG and changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controlsurface/host/surfacedriverapi.h"

// Reads the record; the fields the driver fills are read first.
HRESULT SurfaceData_Read(REFGUID id, uint32_t size, void* record);

// What applying a record asks of the host services: nothing more (the result
// stands), a frame command, or a copy of the record posted to the frame.
struct SurfaceDataWrite {
  enum Action { kDone, kPostCommand, kPostCopy } action;
  HRESULT result;
  UINT command;
  WPARAM kind;
};
SurfaceDataWrite SurfaceData_Classify(REFGUID id, uint32_t size, const void* record);

// A driver's meter mode on the GUI thread: "RMS VU Meter Mode" and, for types
// 0 to 2, "VU Meter Type" stored and handed to the mixer
// (HostMixer_SetMeterModes, whose result it is).
HRESULT SurfaceData_ApplyMeterMode(const SurfaceMeterMode& record);
