// The host mixer's activation of its kernel mixer at start-up and the
// hand-back at the end: the MIDI port settings, the master port of the driver
// model, the host's port lists, the kernel mixer opened with the host's sink
// and made the kernel's active mixer, and the mixer option of bypassed
// effects. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzdrivermodels.h"
#include "kernel/base/qzmetric.h"

// The preference that holds the master port's name ("Default Master Port
// Label"), stored under the settings key.
constexpr int kMetricDefaultMasterPortLabel = 10525;

// `applicationKey` may be null (nothing is loaded or saved then). The settings
// load's failure is returned; E_UNEXPECTED without a host mixer or kernel mixer.
HRESULT HostMixer_Activate(HQZMETRIC applicationKey);
// Closes the kernel mixer, empties the port lists and saves the port
// settings; S_FALSE when nothing was active.
HRESULT HostMixer_Deactivate(HQZMETRIC applicationKey);

// The master port of the driver model the kernel mixer plays through: the
// first playback port named `label` ("Default Master Port" becomes its
// index, 0 when none is), and the mixer is told it.
HRESULT HostMixer_ApplyMasterPort(const wchar_t* label);
// The index of the model's first playback port of that exact name; 0 when none
// (a named port the model lacks says so in a log line).
int32_t HostMixer_FindMasterPort(IQzDriverModel* model, const wchar_t* label);
// The label the settings gave at activation.
const wchar_t* HostMixer_GetMasterPortLabel();

// Sets the kernel mixer's option of bypassed effects (on: they stop
// processing) when it differs from the mixer's: S_OK when set, S_FALSE when
// it was so already or there is no kernel mixer, or the mixer's failure.
HRESULT HostMixer_ApplyMixerOption(BOOL on);
