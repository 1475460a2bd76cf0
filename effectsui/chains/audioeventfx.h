// An audio event's own chain of audio plug-ins, processed before the event's
// sound reaches its track: attaching, creating, clearing, copying and the menu
// of the FX badge (effectsui/chainwindow/eventfxmenu.h). The event record holds the chain's graph itself
// (QZAUDIOEVENTREC::fxGraph, one reference).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZAUDIOEVENTREC;
struct QZEVENT;
struct QZPROJECT;
struct IQzAudioFilter;
class CQzAudioGraph;

constexpr int32_t kAudioEventFxMaxPlugIns = 32;


// Attaches a graph (the holder takes a reference; its limit becomes 32
// plug-ins) or with null detaches and releases the holder's chain.
HRESULT AudioEvent_SetFxGraph(QZAUDIOEVENTREC* holder, CQzAudioGraph* graph);
// The holder's graph with a reference, made empty when missing; null when the kernel cannot make one.
CQzAudioGraph* AudioEvent_GetOrCreateFxGraph(QZAUDIOEVENTREC* holder);
// The plug-in at an index (referenced); E_NOINTERFACE without a chain or such a plug-in.
HRESULT AudioEvent_GetPlugIn(QZAUDIOEVENTREC* holder, int index, IQzAudioFilter** plugin);
int AudioEvent_PlugInCount(const QZAUDIOEVENTREC* holder);
// Removes every plug-in; S_FALSE without a chain.
HRESULT AudioEvent_ClearFx(QZAUDIOEVENTREC* holder);
// Copies the source's chain into the target through its stored form; a
// source without plug-ins leaves the target without a chain. S_FALSE when
// there was nothing to copy.
HRESULT AudioEvent_CopyFx(QZAUDIOEVENTREC* target, const QZAUDIOEVENTREC* source);
// Sets every plug-in of the chain bypassed (or active); the number changed.
int AudioEvent_SetAllBypassed(QZAUDIOEVENTREC* holder, BOOL bypassed);
