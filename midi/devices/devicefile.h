// Device definition files: one patch device as XML under a `mididevice`
// root (devicename, version 1, desc), its `patchmap` (mapname, version 1,
// patches: the count) of `patch` elements (name; `value`: the patch value in
// unsigned decimal; `group`: its group position, -1 for none) and its
// `groups` (version 1, num) of `group` elements (name; `index`: its
// position). Lines are indented with tabs and separated by carriage returns.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"
#include "midi/devices/patchdevice.h"

// An element the file must have (`mididevice`, `patchmap` or `groups`) is missing.
constexpr HRESULT kMidiDeviceFileMissingElement = QZ_E_NOTFOUND;

// Writes the device to the path (replacing the file only once the new one is
// complete) and clears its modified mark. The write's failure leaves the
// device marked and the old file as it was; E_INVALIDARG for an empty path.
HRESULT DeviceFile_Write(MidiPatchDevice* device, const wchar_t* path);

// Reads the file into the device: its name and description, its patches (at
// most "patches" of them, in file order; a patch of a program and bank read
// already is skipped; one without `value` or `group`, or with a number that
// does not read, ends the list) and its groups (at most "num", in file
// order, a repeated name once, a blank one skipped; one without `index` ends
// the list). A patch naming a group the file lacks keeps no group. The
// device's modified mark is cleared.
// S_FALSE when the file does not load as XML or the count attribute is not
// a number; kMidiDeviceFileMissingElement. On any failure the device is as
// it was.
HRESULT DeviceFile_Read(MidiPatchDevice* device, const wchar_t* path);
