/*
 * Carries out file commands on the device manager's list, using the definition reader and writer.
 * New and Import prepare a local device, finish the file work and only then append a copy to the
 * list. The port commands change a port device in place, and Save As has ports sharing the written
 * file load it again. The reader's S_FALSE counts as no result, so it is compared with S_OK.
 */
#include "midi/devices/devicefilecommands.h"

#include <new>

#include "midi/devices/devicefile.h"
#include "midi/devices/devicemanager.h"

namespace {

// Appends a copy of the device as a new user device.
HRESULT Append(const MidiPatchDevice& made, int32_t* index) {
  MidiPatchDevice* added = nullptr;
  // The display name given here is provisional in effect, as the assignment below overwrites the
  // new entry with the whole prepared device.
  HRESULT hr = MIDIDeviceManager_CreateUserDevice(made.DisplayName().c_str(), &added);
  if (FAILED(hr)) return hr;
  try {
    *added = made;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Callers that do not need the position pass null.
  if (index) *index = MIDIDeviceManager_IndexOf(added);
  return S_OK;
}

}  // namespace

std::wstring MIDIDeviceFile_NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/:");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  // Only the last extension goes: "C:\Kits\GM.v2.xml" gives "GM.v2". A leading dot is kept, so
  // ".xml" stays as it is rather than becoming empty.
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

HRESULT MIDIDeviceFile_New(const wchar_t* path, int32_t* index) {
  if (index) *index = -1;
  if (!MIDIDeviceManager_IsPresent()) return E_UNEXPECTED;
  if (!path || !path[0]) return E_INVALIDARG;
  try {
    MidiPatchDevice made;
    const std::wstring name = MIDIDeviceFile_NameOf(path);
    made.SetName(name);
    made.SetDisplayName(name);
    const HRESULT hr = DeviceFile_Write(&made, path);
    if (FAILED(hr)) return hr;
    // DeviceFile_Write does not record the path, unlike DeviceFile_Read, which is why Import has
    // no such line.
    made.SetFilePath(path);
    return Append(made, index);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MIDIDeviceFile_Import(const wchar_t* path, int32_t* index) {
  if (index) *index = -1;
  if (!MIDIDeviceManager_IsPresent()) return E_UNEXPECTED;
  if (!path || !path[0]) return E_INVALIDARG;
  try {
    MidiPatchDevice read;
    const HRESULT hr = DeviceFile_Read(&read, path);
    if (hr != S_OK) return hr;
    if (read.Name().empty()) read.SetDisplayName(MIDIDeviceFile_NameOf(path));
    read.SetModified(false);
    return Append(read, index);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MIDIDeviceFile_SaveAs(MidiPatchDevice* device, const wchar_t* path) {
  if (!device) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  const HRESULT hr = MIDIDeviceManager_SaveDevice(device, path);
  if (FAILED(hr)) return hr;
  // Reached only after a successful save. The ports reload last because they need the file's new
  // content.
  device->SetFilePath(path);
  MIDIDeviceFile_ReloadPorts(path);
  return hr;
}

// Refuses a device that is not a port, so a user device cannot be emptied this way.
HRESULT MIDIDeviceFile_ResetPort(MidiPatchDevice* port) {
  if (!port || !port->IsPort()) return E_POINTER;
  port->SetName(L"");
  port->SetDescription(L"");
  port->DeletePatch(-1);
  port->DeleteGroup(-1);
  port->SetFilePath(L"");
  port->SetAttachedPortName(L"");
  port->SetDisplayName(port->PortName());
  port->SetModified(false);
  return S_OK;
}

HRESULT MIDIDeviceFile_LoadIntoPort(MidiPatchDevice* port, const wchar_t* path) {
  if (!port || !port->IsPort()) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  try {
    // Starting from a copy keeps the port's other settings and leaves the port untouched if the
    // read fails. The clearing matters because the reader keeps old names, patches and groups
    // where the file has none.
    MidiPatchDevice read = *port;
    // The port's old definition goes first.
    read.SetName(L"");
    read.SetDescription(L"");
    read.DeletePatch(-1);
    read.DeleteGroup(-1);
    const HRESULT hr = DeviceFile_Read(&read, path);
    if (hr != S_OK) return hr;
    *port = read;
    port->SetModified(false);
    // The editor shows the file's definition as a user device.
    for (int32_t i = 0; i < MIDIDeviceManager_GetDeviceCount(); ++i) {
      const MidiPatchDevice* listed = MIDIDeviceManager_GetDevice(i);
      // Compares the listed display name with the port's definition name, case included. An
      // unnamed definition matches nothing and always goes on to make a user device.
      if (listed->IsUser() && !port->Name().empty() && listed->DisplayName() == port->Name()) return S_OK;
    }
    // Read afresh instead of copied from the port, so none of the port's own settings reach the
    // user device. The names set first remain where the file gives none.
    MidiPatchDevice user;
    user.SetName(port->Name());
    user.SetDisplayName(port->DisplayName());
    user.SetFilePath(path);
    if (DeviceFile_Read(&user, path) != S_OK) return S_OK;  // the port has it all the same
    return Append(user, nullptr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void MIDIDeviceFile_ReloadPorts(const std::wstring& path) {
  // An empty path ends the loop at once; otherwise it would match every port that has no file.
  for (int32_t i = 0; !path.empty() && i < MIDIDeviceManager_GetDeviceCount(); ++i) {
    MidiPatchDevice* port = MIDIDeviceManager_GetDevice(i);
    // The paths must be identical as text: another spelling or letter case of the same file does
    // not match.
    if (port->IsPort() && port->FilePath() == path) {
      MIDIDeviceManager_LoadDevice(port, nullptr);
      port->SetModified(false);
    }
  }
}
