// What the MIDI device editor's file commands do once the user has named a
// file: a new empty definition written to it, a definition read from it,
// or a device written to it as its new file. Each makes its change only
// after the file's read or write worked, so a failure leaves the device
// list and the device as they were.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class MidiPatchDevice;

// The name a definition made from the file takes: the file's name without
// its folder and extension.
std::wstring MIDIDeviceFile_NameOf(const std::wstring& path);

// A new user device named after the file, without programs, written to the
// path (its file from then on) and appended to the manager's list; *index
// its place there. E_UNEXPECTED without a manager; the write's failure.
HRESULT MIDIDeviceFile_New(const wchar_t* path, int32_t* index);

// A new user device read from the file (named after the file when the file
// names none), appended to the list; *index its place. E_UNEXPECTED without
// a manager; the reader's results other than S_OK (S_FALSE,
// kMidiDeviceFileMissingElement) add nothing.
HRESULT MIDIDeviceFile_Import(const wchar_t* path, int32_t* index);

// The device written to the path, which becomes its file; the port devices
// that use that file read it again. The write's failure keeps the device's
// file and mark.
HRESULT MIDIDeviceFile_SaveAs(MidiPatchDevice* device, const wchar_t* path);

// The port device takes the file's definition (the file becomes its own, kept
// with the port's settings), and a user device of the file's name is made
// from it unless one is listed already. The reader's results other than
// S_OK leave the port device as it was; E_POINTER without one.
HRESULT MIDIDeviceFile_LoadIntoPort(MidiPatchDevice* port, const wchar_t* path);

// The port device loses its definition: its name, description, programs and
// groups, its file and the input it was attached to; its shown name is the
// port's again. E_POINTER without a port device.
HRESULT MIDIDeviceFile_ResetPort(MidiPatchDevice* port);

// Every port device whose file is the path reads it again.
void MIDIDeviceFile_ReloadPorts(const std::wstring& path);
