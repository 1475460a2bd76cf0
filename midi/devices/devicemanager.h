// The MIDI device manager: the program-wide owner of the MIDI instrument
// definitions. Its device list starts with the built-in "Simple Patch
// Device" (every program 0-127 for any bank), then one device per MIDI
// output port bound at the host mixer's start (named, with its definition
// file and attached port, by the port settings), then the user devices (the
// free-standing definitions: one made from each port device's file, and the
// ones made later). It holds the nine built-in drum maps and the soft
// synths' MIDI devices. It may be absent; then nothing registers with it.
// GUI thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "midi/devices/drummaps.h"
#include "midi/devices/patchdevice.h"

// The identity of the "Simple Patch Device":
// {64B502E1-547C-4A11-AC33-4ADA8A4ED3B2}.
extern const GUID kSimplePatchDeviceIdentity;
constexpr wchar_t kSimplePatchDeviceName[] = L"Simple Patch Device";

// Creates the program-wide manager with the "Simple Patch Device" and the
// built-in drum maps (S_FALSE when it exists already); E_OUTOFMEMORY.
HRESULT MIDIDeviceManager_Create();
// Releases every device, drum map and soft synth, and the manager.
void MIDIDeviceManager_Destroy();
BOOL MIDIDeviceManager_IsPresent();

// Devices, index 0 the "Simple Patch Device"; null out of range.
int32_t MIDIDeviceManager_GetDeviceCount();
MidiPatchDevice* MIDIDeviceManager_GetDevice(int32_t index);
int32_t MIDIDeviceManager_IndexOf(const MidiPatchDevice* device);
// A new user device (0x400) named `name` (none for null), appended to the
// list. E_UNEXPECTED without a manager; E_OUTOFMEMORY.
HRESULT MIDIDeviceManager_CreateUserDevice(const wchar_t* name, MidiPatchDevice** device);

// The device's file: written to the path, or to its own path for null;
// E_INVALIDARG when there is neither.
HRESULT MIDIDeviceManager_SaveDevice(MidiPatchDevice* device, const wchar_t* path);
// Read from the device's own path when it has one, else from the path
// (which becomes its own). S_OK without change when there is neither; the
// reader's results (S_FALSE, kMidiDeviceFileMissingElement), with the
// device as it was.
HRESULT MIDIDeviceManager_LoadDevice(MidiPatchDevice* device, const wchar_t* path);

// Builds a device for each named MIDI output port not bound yet, reads its
// settings below "MIDI\Outputs\<port>" of the key (display name, definition
// file, attached port), loads its file, and makes a user device from each
// port device that has a file. The number of port devices made. A port
// whose file does not load keeps its device, empty.
int32_t MIDIDeviceManager_BindToOutputPorts(HQZMETRIC applicationKey, const std::vector<std::wstring>& portNames);
// Writes each port device's settings back (empty texts deleted). S_FALSE
// without a manager or key; the store's failure.
HRESULT MIDIDeviceManager_SavePortSettings(HQZMETRIC applicationKey);
// The port device bound to the named output, or null.
MidiPatchDevice* MIDIDeviceManager_FindPortDevice(const wchar_t* portName);

// Drum maps, in the order they were added (the built-in kits 0 to 8 first).
int32_t MIDIDeviceManager_GetDrumMapCount();
MidiDrumMap* MIDIDeviceManager_GetDrumMap(int32_t index);
// The next map from *index on made for the device name (any map for null),
// with *index left on it; null when none is left.
MidiDrumMap* MIDIDeviceManager_NextDrumMapOfDevice(int32_t* index, const wchar_t* deviceName);
// The device's drum map whose kit patch equals the value (bit 31 ignored);
// null when the device has no name or no such map.
MidiDrumMap* MIDIDeviceManager_FindDrumMap(const MidiPatchDevice* device, uint32_t patchValue);

// Asks the bus object for its soft synth interface and adds that soft synth
// as a device (one reference) when it is not listed yet (S_FALSE then).
// E_UNEXPECTED without a manager; E_POINTER; the interface query's failure.
HRESULT MIDIDeviceManager_RegisterSoftSynth(IUnknown* busObject);
int32_t MIDIDeviceManager_GetSoftSynthCount();
// Soft synth n (no reference added); null out of range.
IUnknown* MIDIDeviceManager_GetSoftSynth(int32_t n);
