// The MIDI device editor: the modal dialog in which the user keeps the user
// devices (free-standing instrument definitions): their programs (name,
// program number, bank MSB and LSB, group, drum-kit mark), their name and
// description, and their definition files. Edits go to the devices at once
// (marked modified); files change on Save and on OK, which saves every
// modified user device that has a file. New, Import and Save As ask for a
// definition file (the system's file dialogs): a new empty definition
// written there, one read from there, or the selected device written there
// as its file. The file and the program commands are two toolbars with the
// program's shared images; each button names itself in a tip.
// The "Simple Patch Device" and the port devices are not listed.
#pragma once

#include <windows.h>

#include <cstdint>

class MidiPatchDevice;

// Controls and commands of the dialog.
enum : int {
  kDeviceEditorPrograms = 1077,     // list view: the programs; item data the patch value
  kDeviceEditorGroups = 1078,       // the group filter: all programs (-1), then the groups
  kDeviceEditorDevices = 1079,      // editable: the user devices; item data the manager's index
  kDeviceEditorDescription = 1248,
  kDeviceEditorFileCommands = 1926,     // toolbar: New, Import, Save, Save As
  kDeviceEditorProgramCommands = 1927,  // toolbar: new program, new drum program, delete
  kDeviceEditorNewDefinition = 200,
  kDeviceEditorSaveAs = 201,
  kDeviceEditorImport = 202,
  kDeviceEditorSave = 203,
  kDeviceEditorNewProgram = 300,
  kDeviceEditorNewDrumProgram = 301,
  kDeviceEditorDeletePrograms = 302,
};
constexpr wchar_t kDeviceEditorTitle[] = L"MIDI Devices";
constexpr wchar_t kDeviceEditorNewProgramName[] = L"New Program";

// Runs the dialog over the parent with the named device chosen (the first
// when null or not found); marks the current project's track views for a
// refresh afterwards. S_OK when it ended with OK, S_FALSE otherwise, E_FAIL
// when it could not open; E_UNEXPECTED without a device manager.
HRESULT MIDIDeviceDialog_Run(HWND parent, const wchar_t* deviceName);

// The value New program proposes after `start` (bit 31 as `drumKit`): the
// first from it on that the device lacks, counting programs, then bank MSBs,
// then bank LSBs. False when all 2,097,152 are taken.
bool DeviceEditor_ProposeProgram(const MidiPatchDevice& device, uint32_t start, bool drumKit, uint32_t* value);
