// The records drivers read and apply by GUID (GetData, SetData). The GUID and
// the record's exact size select it; any other pair, or a GUID the host does
// not know, is E_INVALIDARG and changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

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
