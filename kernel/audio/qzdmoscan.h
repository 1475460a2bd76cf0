// The DirectX audio plug-ins of the audio plug-in list: the system's DirectX
// Media Objects of the audio-effect category, each registered as a plug-in
// class whose instances own an object of their own (kernel/audio/qzdmoprocessor.h).
// An object that cannot be made, or takes neither 32-bit float nor 16-bit PCM
// sound, is left out and named in the plug-in log.
#pragma once

#include <windows.h>
#include <mediaobj.h>

#include "kernel/audio/qzdmoprocessor.h"

// The list's flag words.
constexpr DWORD QZPLUGINLIST_SCAN = 0x1774B00;
constexpr DWORD QZPLUGINLIST_RESCAN = 0x1774B01;  // the same: the scan keeps no cache to renew
constexpr DWORD QZPLUGINLIST_SKIP_DIRECTX = 0x1774B04;

// The format an object is tried with when it is scanned.
constexpr uint32_t QZDMO_SCAN_RATE = 44100;
constexpr uint32_t QZDMO_SCAN_CHANNELS = 2;

// What the scan keeps of one object.
struct QZDMOCLASSINFO {
  int32_t paramCount;
  QZPLUGINPARAM params[QZAUDIOFX_MAX_PARAMS];
  QZDMOPARAMRANGE ranges[QZAUDIOFX_MAX_PARAMS];
  uint32_t latency;  // frames at the scan's rate
};

// Describes an object: tries its types at the scan's format, reads its
// parameters (IMediaParamInfo; at most QZAUDIOFX_MAX_PARAMS) with their
// starting values mapped to 0..1, and its latency. A failure when it takes
// no format. Guarded as the processors are.
HRESULT QzDmo_DescribeObject(IMediaObject* object, QZDMOCLASSINFO* info);

// Registers the class of one object (its id and name), described by a fresh
// object made from its id; the object's failure leaves it out (logged).
HRESULT QzDmo_RegisterClass(const CLSID& id, const wchar_t* name);

// Builds the DirectX part of the audio plug-in list: every audio-effect
// object the system lists becomes a class (replacing the classes of an
// earlier scan). `rescan` may be null; `progress` (may be null) is the
// splash's progress interface. Nothing is scanned with QZPLUGINLIST_SKIP_DIRECTX.
// The number of classes registered, in `count` (may be null).
HRESULT QzPlugIn_CreateList(BOOL* rescan, DWORD flags, IUnknown* progress, DWORD reserved, int* count = nullptr);
// Unregisters the classes the scan registered.
void QzPlugIn_FreeList();
