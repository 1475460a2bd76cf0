// The MIDI ports a control-surface driver may use: the host mixer's ports
// that are switched on (not a soft synth's), each with its identity and name.
#pragma once

#include <windows.h>

#include "controlsurface/host/surfacedriverapi.h"

// Fills `list` with the output (or input) ports: an array of entries and
// their names as CoTaskMemAlloc blocks the driver frees (each port object is
// the host's, without a reference). S_OK with an empty list when there is no
// port; E_POINTER for a null list; E_OUTOFMEMORY (nothing handed out).
HRESULT SurfacePorts_List(BOOL output, SurfacePortList* list);

// A driver's claim or release of a port (SetData): the direction (nonzero an
// output), the port object from the list above, the claim flags and the name
// it claims the port under (may be null). The record carries the program's
// pointers, so its size is this structure's.
// {FCC31668-7C9B-4318-899E-CA0524D57A6A}, {6BE89E31-4E12-4E7F-B88E-B2914C5AC37B}
inline constexpr GUID kSurfaceDataClaimPort = {0xFCC31668, 0x7C9B, 0x4318, {0x89, 0x9E, 0xCA, 0x05, 0x24, 0xD5, 0x7A, 0x6A}};
inline constexpr GUID kSurfaceDataReleasePort = {0x6BE89E31, 0x4E12, 0x4E7F, {0xB8, 0x8E, 0xB2, 0x91, 0x4C, 0x5A, 0xC3, 0x7B}};
struct SurfaceMidiPortClaim {
  int32_t output;
  IUnknown* port;
  uint32_t flags;
  const wchar_t* name;
};
constexpr uint32_t kSurfaceClaimShared = 0x1;  // 0 or this: the use bits gain 9
constexpr uint32_t kSurfaceClaimNamed = 0x2;   // the use bits gain 0xC; the name is the port's second name

// Claims the port: its use bits and names as the flags say (an output's
// label becomes the name). E_INVALIDARG for a null record or a port that
// keeps no use (not a device port).
HRESULT SurfacePorts_Claim(const SurfaceMidiPortClaim* claim);
// Lets go of it: S_FALSE (still claimed) when a name is given that is not the
// port's label (an input's: its first name); otherwise the low four use bits
// are cleared and the names emptied. E_INVALIDARG as above.
HRESULT SurfacePorts_Release(const SurfaceMidiPortClaim* claim);
