/*
 * Keeps the program's patch devices, drum maps and soft synth identities behind free functions
 * that share one pointer, g_manager. MIDIDeviceManager_Create has to succeed first; until then the
 * counts are 0 and the lookups find nothing. Lists only grow until MIDIDeviceManager_Destroy, so
 * indexes stay stable, and since devices and maps sit behind unique_ptr, pointers handed out
 * survive the growth of the vectors. Binding the output ports reads three texts per port from the
 * settings and then the definition file, and MIDIDeviceManager_SavePortSettings writes the same
 * three texts back.
 */
#include "midi/devices/devicemanager.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "kernel/midi/qzmidiports.h"
#include "midi/devices/devicefile.h"
#include "midi/devices/deviceportsettings.h"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const GUID kSimplePatchDeviceIdentity = {0x64B502E1, 0x547C, 0x4A11, {0xAC, 0x33, 0x4A, 0xDA, 0x8A, 0x4E, 0xD3, 0xB2}};

namespace {

struct DeviceManager {
  std::vector<std::unique_ptr<MidiPatchDevice>> devices;
  std::vector<std::unique_ptr<MidiDrumMap>> drumMaps;
  std::vector<std::wstring> drumMapDeviceNames;  // unique, case-sensitive
  // Plain pointers, so deleting the manager does not give the references back;
  // MIDIDeviceManager_Destroy releases them first.
  std::vector<IUnknown*> softSynths;             // identities, one reference each
};
DeviceManager* g_manager = nullptr;

HRESULT AddDrumMap(DeviceManager* m, std::unique_ptr<MidiDrumMap> map) {
  // Copied before the move below, which leaves map null.
  const std::wstring deviceName = map->DeviceName();
  m->drumMaps.push_back(std::move(map));
  if (deviceName.empty()) return S_OK;
  // The nine built-in maps share one device name, so they add a single entry here.
  for (const std::wstring& name : m->drumMapDeviceNames)
    if (name == deviceName) return S_OK;
  m->drumMapDeviceNames.push_back(deviceName);
  return S_OK;
}

HRESULT AddSimplePatchDevice(DeviceManager* m) {
  auto device = std::make_unique<MidiPatchDevice>();
  device->SetDisplayName(kSimplePatchDeviceName);
  device->SetIdentity(kSimplePatchDeviceIdentity);
  for (uint32_t program = 0; program <= patchvalue::kMaxNumber; ++program) {
    MidiPatch patch;
    patch.value = patchvalue::Make(program, patchvalue::kAnyBank, patchvalue::kAnyBank);
    patch.group = 0;
    patch.name = std::to_wstring(program);
    // A failure drops the unfinished device, and MIDIDeviceManager_Create then drops the whole
    // manager.
    const HRESULT hr = device->AddPatch(patch, nullptr);
    if (FAILED(hr)) return hr;
  }
  device->SetModified(false);
  m->devices.push_back(std::move(device));
  return S_OK;
}

// A missing text and a failed read both come back empty, so callers treat empty as "not set".
std::wstring ReadText(HQZMETRIC key, int metric) {
  wchar_t text[kMidiDeviceDescriptionChars] = {};
  if (QzGetMetricStringEx(key, metric, text, static_cast<int>(kMidiDeviceDescriptionChars), L"") != S_OK) return L"";
  return text;
}

// The counterpart of ReadText: a deleted metric reads back as the empty text that was saved.
HRESULT WriteText(HQZMETRIC key, int metric, const std::wstring& text) {
  if (text.empty()) {
    QzDeleteMetric(key, metric);
    return S_OK;
  }
  return QzSetMetricString(key, metric, text.c_str());
}

// A port's definition file read into its device; one that does not read
// leaves the device as it was and says so in a log line.
void LoadOrSayWhy(MidiPatchDevice* device, const std::wstring& portName) {
  const HRESULT hr = MIDIDeviceManager_LoadDevice(device, nullptr);
  // S_FALSE from the reader is logged like a failure. A device without a file path gives S_OK, so
  // it stays silent.
  if (hr == S_OK) return;
  wchar_t line[MAX_PATH + 160];
  swprintf(line, MAX_PATH + 160, L"MIDI: the definition file \"%ls\" of port \"%ls\" does not read (0x%08lX); the port has no patches\n",
           device->FilePath().c_str(), portName.c_str(), static_cast<unsigned long>(hr));
  OutputDebugStringW(line);
}

// An empty port name gives S_FALSE with a null key, so callers must compare with S_OK and not use
// SUCCEEDED. On S_OK the caller closes the key.
HRESULT OpenPortKey(HQZMETRIC applicationKey, const std::wstring& portName, HQZMETRIC* key) {
  *key = nullptr;
  if (portName.empty()) return S_FALSE;
  return QzMetric_OpenSubKey(applicationKey, (kMidiOutputsSettingsKey + portName).c_str(), key);
}

}  // namespace

HRESULT MIDIDeviceManager_Create() {
  if (g_manager) return S_FALSE;
  // Built in a local owner and published in g_manager only at the end, so a failure on the way
  // leaves no half-filled manager behind.
  auto manager = std::unique_ptr<DeviceManager>(new (std::nothrow) DeviceManager());
  if (!manager) return E_OUTOFMEMORY;
  try {
    for (int32_t kit = 0; kit < kMidiDrumKitCount; ++kit)
      AddDrumMap(manager.get(), std::make_unique<MidiDrumMap>(MidiDrumKit_BuiltIn(kit)));
    const HRESULT hr = AddSimplePatchDevice(manager.get());
    if (FAILED(hr)) return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  g_manager = manager.release();
  return S_OK;
}

void MIDIDeviceManager_Destroy() {
  if (!g_manager) return;
  for (IUnknown* synth : g_manager->softSynths) synth->Release();
  delete g_manager;
  g_manager = nullptr;
}

BOOL MIDIDeviceManager_IsPresent() { return g_manager ? TRUE : FALSE; }

int32_t MIDIDeviceManager_GetDeviceCount() {
  return g_manager ? static_cast<int32_t>(g_manager->devices.size()) : 0;
}

MidiPatchDevice* MIDIDeviceManager_GetDevice(int32_t index) {
  // The count is 0 without a manager, so this range check also guards the access to g_manager.
  if (index < 0 || index >= MIDIDeviceManager_GetDeviceCount()) return nullptr;
  return g_manager->devices[static_cast<size_t>(index)].get();
}

// Compares addresses, not names; a null device never enters the loop and gives -1.
int32_t MIDIDeviceManager_IndexOf(const MidiPatchDevice* device) {
  for (int32_t i = 0; device && i < MIDIDeviceManager_GetDeviceCount(); ++i)
    if (g_manager->devices[static_cast<size_t>(i)].get() == device) return i;
  return -1;
}

HRESULT MIDIDeviceManager_CreateUserDevice(const wchar_t* name, MidiPatchDevice** device) {
  if (device) *device = nullptr;
  if (!g_manager) return E_UNEXPECTED;
  try {
    auto made = std::make_unique<MidiPatchDevice>();
    if (name && name[0]) made->SetDisplayName(name);
    g_manager->devices.push_back(std::move(made));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (device) *device = g_manager->devices.back().get();
  return S_OK;
}

HRESULT MIDIDeviceManager_SaveDevice(MidiPatchDevice* device, const wchar_t* path) {
  if (!device) return E_POINTER;
  // The given path wins over the device's own, the reverse of MIDIDeviceManager_LoadDevice: with
  // own path a.xml and argument b.xml, saving writes b.xml but loading reads a.xml.
  const std::wstring target = path && path[0] ? std::wstring(path) : device->FilePath();
  if (target.empty()) return E_INVALIDARG;
  return DeviceFile_Write(device, target.c_str());
}

HRESULT MIDIDeviceManager_LoadDevice(MidiPatchDevice* device, const wchar_t* path) {
  if (!device) return E_POINTER;
  const std::wstring source = !device->FilePath().empty() ? device->FilePath() : (path ? std::wstring(path) : L"");
  if (source.empty()) return S_OK;
  return DeviceFile_Read(device, source.c_str());
}

MidiPatchDevice* MIDIDeviceManager_FindPortDevice(const wchar_t* portName) {
  for (int32_t i = 0; portName && i < MIDIDeviceManager_GetDeviceCount(); ++i) {
    MidiPatchDevice* device = g_manager->devices[static_cast<size_t>(i)].get();
    // An exact, case-sensitive match; the IsPort test keeps a user device from being taken for the
    // port's.
    if (device->IsPort() && device->PortName() == portName) return device;
  }
  return nullptr;
}

int32_t MIDIDeviceManager_BindToOutputPorts(HQZMETRIC applicationKey, const std::vector<std::wstring>& portNames) {
  if (!g_manager) return 0;
  // The second pass walks these pointers and not g_manager->devices, because
  // MIDIDeviceManager_CreateUserDevice appends to that vector and may invalidate its iterators.
  std::vector<MidiPatchDevice*> made;
  try {
    for (const std::wstring& portName : portNames) {
      // Skips ports bound by an earlier call and also a name listed twice, since the first one is
      // in the device list by then.
      if (portName.empty() || MIDIDeviceManager_FindPortDevice(portName.c_str())) continue;
      auto device = std::make_unique<MidiPatchDevice>(portName.c_str());
      device->SetDisplayName(portName);
      HQZMETRIC key = nullptr;
      std::wstring storedName;
      if (applicationKey && OpenPortKey(applicationKey, portName, &key) == S_OK) {
        storedName = ReadText(key, kMidiPortMetricDisplayName);
        if (!storedName.empty()) device->SetDisplayName(storedName);
        // Has to precede LoadOrSayWhy, which passes no path and relies on the device's own.
        device->SetFilePath(ReadText(key, kMidiPortMetricDefinitionFile));
        device->SetAttachedPortName(ReadText(key, kMidiPortMetricAttachedPort));
        QzMetric_Close(key);
      }
      LoadOrSayWhy(device.get(), portName);  // a file that fails leaves the device empty
      // A name the user gave the port's definition is kept over its file's.
      if (!storedName.empty() && storedName != device->Name()) {
        device->SetName(storedName);
        device->SetDisplayName(storedName);
      }
      device->SetModified(false);
      made.push_back(device.get());
      g_manager->devices.push_back(std::move(device));
    }
    // Each port's definition file is also a user device the editor shows.
    for (MidiPatchDevice* port : made) {
      if (port->FilePath().empty()) continue;
      MidiPatchDevice* user = nullptr;
      if (FAILED(MIDIDeviceManager_CreateUserDevice(port->DisplayName().c_str(), &user))) break;
      // Copied before the file is read, so that a user device whose file fails still shows the
      // port's name, description and path.
      user->SetName(port->Name());
      user->SetDescription(port->Description());
      user->SetFilePath(port->FilePath());
      LoadOrSayWhy(user, port->PortName());
      user->SetModified(false);
    }
  } catch (const std::bad_alloc&) {
  }
  // Counts port devices only: two new ports, one of them with a file, return 2 while the device
  // list grows by three.
  return static_cast<int32_t>(made.size());
}

// One port's failure does not stop the others; the result is the last failure met.
HRESULT MIDIDeviceManager_SavePortSettings(HQZMETRIC applicationKey) {
  if (!g_manager || !applicationKey) return S_FALSE;
  HRESULT result = S_OK;
  for (const auto& device : g_manager->devices) {
    if (!device->IsPort()) continue;
    HQZMETRIC key = nullptr;
    HRESULT hr = OpenPortKey(applicationKey, device->PortName(), &key);
    if (hr != S_OK) {
      if (FAILED(hr)) result = hr;
      continue;
    }
    const std::wstring shown = device->DisplayName();
    // A display name equal to the port name is the default that binding sets anyway, so it is
    // stored as no text. Port "Synth A" shown as "Synth A" deletes the metric; shown as "Stage" it
    // writes "Stage".
    hr = WriteText(key, kMidiPortMetricDisplayName, shown == device->PortName() ? L"" : shown);
    if (SUCCEEDED(hr)) hr = WriteText(key, kMidiPortMetricDefinitionFile, device->FilePath());
    if (SUCCEEDED(hr)) hr = WriteText(key, kMidiPortMetricAttachedPort, device->AttachedPortName());
    QzMetric_Close(key);
    if (FAILED(hr)) result = hr;
  }
  return result;
}

int32_t MIDIDeviceManager_GetDrumMapCount() {
  return g_manager ? static_cast<int32_t>(g_manager->drumMaps.size()) : 0;
}

MidiDrumMap* MIDIDeviceManager_GetDrumMap(int32_t index) {
  if (index < 0 || index >= MIDIDeviceManager_GetDrumMapCount()) return nullptr;
  return g_manager->drumMaps[static_cast<size_t>(index)].get();
}

// A search continues only if the caller raises *index past the map just returned; otherwise the
// same map comes back. When nothing is found, *index is unchanged.
MidiDrumMap* MIDIDeviceManager_NextDrumMapOfDevice(int32_t* index, const wchar_t* deviceName) {
  if (!index || *index < 0) return nullptr;
  for (int32_t i = *index; i < MIDIDeviceManager_GetDrumMapCount(); ++i) {
    MidiDrumMap* map = g_manager->drumMaps[static_cast<size_t>(i)].get();
    if (!deviceName || map->DeviceName() == deviceName) {
      *index = i;
      return map;
    }
  }
  return nullptr;
}

MidiDrumMap* MIDIDeviceManager_FindDrumMap(const MidiPatchDevice* device, uint32_t patchValue) {
  if (!device || device->Name().empty()) return nullptr;
  // KitPatch sets the drum-kit bit and the caller's value may lack it, so the bit is cleared on
  // both sides before comparing.
  const uint32_t wanted = patchValue & ~patchvalue::kDrumKit;
  // The call moves i onto the match and ++i steps past it. For a device named "GM2 Device" and a
  // value of program 16 with zero banks, indexes 0 and 1 are passed and map 2, Power, is returned.
  for (int32_t i = 0;; ++i) {
    MidiDrumMap* map = MIDIDeviceManager_NextDrumMapOfDevice(&i, device->Name().c_str());
    if (!map) return nullptr;
    if ((map->KitPatch() & ~patchvalue::kDrumKit) == wanted) return map;
  }
}

HRESULT MIDIDeviceManager_RegisterSoftSynth(IUnknown* busObject) {
  if (!g_manager) return E_UNEXPECTED;
  if (!busObject) return E_POINTER;
  IQzSoftSynth* synth = nullptr;
  HRESULT hr = busObject->QueryInterface(IID_IQzSoftSynth, reinterpret_cast<void**>(&synth));
  if (FAILED(hr)) return hr;
  if (!synth) return E_NOINTERFACE;
  IUnknown* identity = nullptr;
  // COM promises one stable pointer per object only for IUnknown, so the duplicate check below
  // compares identities and not interface pointers.
  hr = synth->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  // Released before the result is tested, so the failure path does not leak it.
  synth->Release();
  if (FAILED(hr)) return hr;
  for (IUnknown* known : g_manager->softSynths)
    if (known == identity) {
      identity->Release();
      return S_FALSE;
    }
  try {
    g_manager->softSynths.push_back(identity);  // the list keeps the query's reference
  } catch (const std::bad_alloc&) {
    identity->Release();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int32_t MIDIDeviceManager_GetSoftSynthCount() {
  return g_manager ? static_cast<int32_t>(g_manager->softSynths.size()) : 0;
}

IUnknown* MIDIDeviceManager_GetSoftSynth(int32_t n) {
  if (!g_manager || n < 0 || n >= MIDIDeviceManager_GetSoftSynthCount()) return nullptr;
  return g_manager->softSynths[static_cast<size_t>(n)];
}
