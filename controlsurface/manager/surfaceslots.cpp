/*
 * Serves the preferences with the manager's devices and translates between them and the textual
 * class identifiers in the preference slots. ExternalControl_WriteSlots turns the device list into
 * slots, and ExternalControl_ReloadDevices turns slots back into devices with as few removals at
 * the front as it can. Rows and slots are both device indexes, so removing a device shifts the
 * rows after it. Nothing is cached here: the answers come from the manager and its device host at
 * each call.
 */
#include "controlsurface/manager/surfaceslots.h"

#include <objbase.h>

#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/manager/devicetexts.h"
#include "controlsurface/views/devicepropertydialog.h"
#include "framework/appprefs.h"

namespace {

// A class identifier in braces takes 38 characters and a terminator, 39 in all; StringFromGUID2
// writes nothing when the room is smaller.
constexpr int kSlotChars = 40;
constexpr wchar_t kNullSlot[] = L"{00000000-0000-0000-0000-000000000000}";


// Limits the preference to 0 to 6: -1 gives 0 and 9 gives 6, so the slot loops stay within the
// array. The block must not be null.
int Slots(const AppPrefs* block) {
  const int allowed = block->controlPlugInsAllowed;
  return allowed < 0 ? 0 : allowed > kExternalControlSlots ? kExternalControlSlots : allowed;
}

}  // namespace

BOOL ExternalControl_IsAvailable(CControlSurface* manager) {
  return manager && manager->DeviceHost() && manager->OwnsDevices();
}

BOOL ExternalControl_IsActive(CControlSurface* manager) {
  return manager && (manager->Flags() & kSurfaceDevicesActive) ? TRUE : FALSE;
}

int ExternalControl_Configure(CControlSurface* manager, HWND owner, int row) {
  const ControlDeviceRecord* record = manager ? manager->GetDevice(row) : nullptr;
  // The reference from GetPlugin is held until the dialog returns, so the driver outlives its own
  // page.
  IUnknown* driver = record && manager->DeviceHost() ? manager->DeviceHost()->GetPlugin(record->instance) : nullptr;
  if (!driver) return -1;
  const HRESULT hr = DeviceProperties_Show(owner, driver, record->driver.name);
  driver->Release();
  return hr == S_OK ? 0 : 1;
}

std::vector<ExternalControlDriver> ExternalControl_AvailableDrivers(CControlSurface* manager) {
  std::vector<ExternalControlDriver> drivers;
  SurfaceDriverHost* host = manager ? manager->DeviceHost() : nullptr;
  if (!host) return drivers;
  for (const SurfaceDriverClass& entry : host->Classes()) {
    if (entry.flags & kExternalDriverHidden) continue;
    bool active = false;
    for (int i = 0; i < manager->GetDeviceCount(); ++i)
      if (IsEqualCLSID(manager->GetDevice(i)->driver.clsid, entry.clsid)) active = true;
    if ((entry.flags & kExternalDriverSingleInstance) && active) continue;
    drivers.push_back({entry.clsid, entry.name, entry.flags});
  }
  return drivers;
}

std::vector<ExternalControlDevice> ExternalControl_ActiveDevices(CControlSurface* manager) {
  std::vector<ExternalControlDevice> devices;
  if (!manager) return devices;
  for (int i = 0; i < manager->GetDeviceCount(); ++i) {
    const ControlDeviceRecord* record = manager->GetDevice(i);
    // Left uninitialised on purpose: ControlSurface_GetDeviceText empties the buffer before
    // anything else, so a failed call leaves an empty text.
    wchar_t templateText[kDeviceTextChars], status[kDeviceTextChars];
    ControlSurface_GetDeviceText(manager, record, DeviceText::Template, templateText, kDeviceTextChars);
    ControlSurface_GetDeviceText(manager, record, DeviceText::Status, status, kDeviceTextChars);
    devices.push_back({record->driver.clsid, record->driver.name, templateText, status});
  }
  return devices;
}

HRESULT ExternalControl_AddDevice(CControlSurface* manager, REFCLSID driver) {
  if (!manager) return E_UNEXPECTED;
  if (manager->GetDeviceCount() >= kExternalControlSlots) return S_FALSE;
  return manager->AddDevice(driver);
}

HRESULT ExternalControl_RemoveDevice(CControlSurface* manager, int row) {
  return manager ? manager->RemoveDevice(row) : E_UNEXPECTED;
}

void ExternalControl_RemoveAllDevices(CControlSurface* manager) {
  // Anything but S_OK from RemoveDevice ends the loop; otherwise a device that cannot be removed
  // would keep it running forever.
  while (manager && manager->GetDeviceCount() > 0 && manager->RemoveDevice(0) == S_OK) {
  }
}

// Touches only the allowed slots. With 4 allowed and 2 devices, slots 0 and 1 get the drivers, 2
// and 3 the null identifier, and 4 and 5 keep their text.
void ExternalControl_WriteSlots(CControlSurface* manager, AppPrefs* block) {
  const int count = manager ? manager->GetDeviceCount() : 0;
  for (int slot = 0; slot < Slots(block); ++slot) {
    wchar_t* text = block->controlPlugIn[slot];
    if (slot < count) StringFromGUID2(manager->GetDevice(slot)->driver.clsid, text, kSlotChars);
    else lstrcpynW(text, kNullSlot, kSlotChars);
  }
}

void ExternalControl_CopySlots(const AppPrefs* from, AppPrefs* to) {
  // Copies all six slots whatever number is allowed, so entries beyond the limit survive the copy.
  for (int slot = 0; slot < kExternalControlSlots; ++slot) lstrcpynW(to->controlPlugIn[slot], from->controlPlugIn[slot], kSlotChars);
}

int ExternalControl_ReloadDevices(CControlSurface* manager, const AppPrefs* block) {
  // Another instance that owns the surfaces keeps the devices: none is made here.
  if (!manager || !manager->OwnsDevices()) return 0;
  std::vector<CLSID> wanted;
  for (int slot = 0; slot < Slots(block); ++slot) {
    CLSID id{};
    // Unreadable and null slots are skipped, which closes gaps: slots A, null, B give the wanted
    // list A, B, and B becomes device 1.
    if (FAILED(CLSIDFromString(block->controlPlugIn[slot], &id)) || IsEqualCLSID(id, CLSID_NULL)) continue;
    SurfaceDriverClass entry{};
    if (manager->DeviceHost() && SUCCEEDED(manager->DeviceHost()->FindPluginClass(id, &entry))) wanted.push_back(id);
  }
  // The devices that already stand in their places stay as they are (with
  // what the user set in them); from the first that differs on they are made again.
  int kept = 0;
  while (kept < manager->GetDeviceCount() && kept < static_cast<int>(wanted.size()) &&
         IsEqualCLSID(manager->GetDevice(kept)->driver.clsid, wanted[static_cast<size_t>(kept)]))
    ++kept;
  // Removal goes from the end so the kept devices do not move. With devices A, B, C and wanted A,
  // D, C, one is kept, C and then B are removed, and D and C are added, giving 3.
  while (manager->GetDeviceCount() > kept && manager->RemoveDevice(manager->GetDeviceCount() - 1) == S_OK) {
  }
  int made = kept;
  for (size_t i = static_cast<size_t>(kept); i < wanted.size(); ++i)
    if (manager->AddDevice(wanted[i]) == S_OK) ++made;
  return made;
}
