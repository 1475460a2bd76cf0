// The file requests of the MIDI device editor: the system's open and save
// dialogs for device definition files.
#pragma once

#include <windows.h>

#include <string>

enum class DeviceFileRequest { kNew, kImport, kSaveAs, kPortTemplate };

// Asks the user for a definition file over the owner: an existing file to
// import (or to give a port's device), or a name to write (a new definition, or a device saved under
// another name; an existing file is only replaced once the user agreed).
// `*path` proposes the file and holds the chosen one. S_OK when one was
// chosen, S_FALSE when the user cancelled, E_FAIL when the dialog failed.
HRESULT DeviceFileRequest_Ask(HWND owner, DeviceFileRequest request, std::wstring* path);
