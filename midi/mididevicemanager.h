// The MIDI device manager: the program-wide list of the soft synths' MIDI
// devices. It may be absent; then nothing registers with it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// Creates the program-wide manager with an empty device list (S_FALSE when it
// exists already); E_OUTOFMEMORY.
HRESULT MIDIDeviceManager_Create();
// Releases every device and the manager.
void MIDIDeviceManager_Destroy();
BOOL MIDIDeviceManager_IsPresent();

// Asks the bus object for its soft synth interface and adds that soft synth
// as a device (one reference) when it is not listed yet (S_FALSE then).
// E_UNEXPECTED without a manager; E_POINTER; the interface query's failure.
HRESULT MIDIDeviceManager_RegisterSoftSynth(IUnknown* busObject);
int32_t MIDIDeviceManager_GetDeviceCount();
// Device n (no reference added); null out of range.
IUnknown* MIDIDeviceManager_GetDevice(int32_t n);
