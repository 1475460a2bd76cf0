// The configured devices of a control-surface manager as the External
// control preferences see them: the drivers a device can be made of, the
// active devices, adding and removing one at once, and the "Control Plug-in"
// slots of the preference block that record the devices' drivers in device
// order. Each answers as without devices for a null manager. GUI thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "controlsurface/host/surfacedriverapi.h"

struct AppPrefs;
class CControlSurface;

constexpr int kExternalControlSlots = 6;
// Catalogue flags of a driver.
constexpr uint32_t kExternalDriverHidden = 0x10;          // never offered (the drivers that load on their own)
constexpr uint32_t kExternalDriverSingleInstance = kSurfaceDriverSingleInstance;  // one device at most

struct ExternalControlDriver {
  CLSID id;
  std::wstring name;
  uint32_t flags;
};
struct ExternalControlDevice {
  CLSID id;
  std::wstring name, templateText, status;
};

// True when the manager has its device host and this instance owns the surfaces.
BOOL ExternalControl_IsAvailable(CControlSurface* manager);
BOOL ExternalControl_IsActive(CControlSurface* manager);
// Runs the driver's configuration page for the device of that row in its
// dialog (controlsurface/views/devicepropertydialog.h): 0 once it closed, 1
// when the driver brings none or it could not be shown, -1 for no device.
int ExternalControl_Configure(CControlSurface* manager, HWND owner, int row);

// The catalogue's drivers a device can be made of now: not hidden, and a
// single-instance driver only while it has no device.
std::vector<ExternalControlDriver> ExternalControl_AvailableDrivers(CControlSurface* manager);
// The configured devices in order, each with the template and status texts its driver gives.
std::vector<ExternalControlDevice> ExternalControl_ActiveDevices(CControlSurface* manager);
HRESULT ExternalControl_AddDevice(CControlSurface* manager, REFCLSID driver);
HRESULT ExternalControl_RemoveDevice(CControlSurface* manager, int row);
void ExternalControl_RemoveAllDevices(CControlSurface* manager);
// The slots become the active devices' drivers in order, the null identifier after them.
void ExternalControl_WriteSlots(CControlSurface* manager, AppPrefs* block);
void ExternalControl_CopySlots(const AppPrefs* from, AppPrefs* to);
// The devices the block's slots name, in order (a driver no longer installed
// is left out): the devices already in their places stay, the others are
// made again. The number of devices the slots give; none while another
// instance owns the surfaces.
int ExternalControl_ReloadDevices(CControlSurface* manager, const AppPrefs* block);
