// The host mixer's door to its kernel mixer engine: interface lookup, running
// state, the graph's live switch and the driver choice. Each answers as for a
// missing engine while there is no host mixer (audio/hostmixer.h).
#pragma once

#include <windows.h>

#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixerengine.h"

// The interface from the kernel mixer engine; E_NOINTERFACE without one.
HRESULT HostMixerEngine_QueryInterface(REFIID iid, void** out);

BOOL HostMixerEngine_IsMixerRunning();
// Takes the mixer graph down (0) or brings it back (1); E_UNEXPECTED without a mixer.
HRESULT HostMixerEngine_SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2);
// QZ_S_NOTRUN when the model is the current one and either is 0 or the names
// are equal (case-sensitive); otherwise the mixer switches or fails.
HRESULT HostMixerEngine_SetDriver(int32_t model, const wchar_t* name, int capacity);
// The kernel mixer's soft synth channels whose plug-in has the class; 0 without a mixer.
int32_t HostMixerEngine_CountSoftSynthsOfClass(const CLSID& id);
// The kernel mixer's readiness: S_OK when it is ready, its own answer when
// not, 1 without a host mixer or engine.
HRESULT HostMixer_CheckReady();
// Hands the media preview level to the kernel mixer; 1 without a mixer,
// E_INVALIDARG outside a channel's level range.
HRESULT HostMixerEngine_SetPreviewLevel(double level);
// The kernel mixer's MIDI preview port (-1 none); 1 without a mixer.
HRESULT HostMixerEngine_SetPreviewPort(int32_t port);
