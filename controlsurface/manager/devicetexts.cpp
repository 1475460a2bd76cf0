#include "controlsurface/manager/devicetexts.h"

#include "controlsurface/host/driverguard.h"
#include "controlsurface/manager/controlsurfacemanager.h"

HRESULT ControlSurface_GetDeviceText(CControlSurface* manager, const ControlDeviceRecord* record, DeviceText which,
                                     wchar_t* buffer, int chars) {
  if (!buffer || chars <= 0) return S_FALSE;
  buffer[0] = 0;
  SurfaceDriverHost* host = manager ? manager->DeviceHost() : nullptr;
  if (!record || !host) return S_FALSE;
  IUnknown* driver = host->GetPlugin(record->instance);
  if (!driver) return S_FALSE;
  ISurfaceDriverInfo* info = nullptr;
  if (FAILED(DriverGuard_Call(
          [&] { return driver->QueryInterface(IID_ISurfaceDriverInfo, reinterpret_cast<void**>(&info)); })))
    info = nullptr;
  HRESULT hr = S_FALSE;
  if (info) {
    const uint32_t room = static_cast<uint32_t>(chars);
    hr = DriverGuard_Call([&] {
      return which == DeviceText::Template ? info->GetTemplateText(buffer, room) : info->GetStatusText(buffer, room);
    });
    // Released even after a call that threw or faulted.
    DriverGuard_Call([&] { return static_cast<HRESULT>(info->Release()); });
  }
  DriverGuard_Call([&] { return static_cast<HRESULT>(driver->Release()); });
  buffer[chars - 1] = 0;  // a driver that filled the whole buffer
  if (hr != S_OK) {
    buffer[0] = 0;  // what a failed or faulting call left is not shown
    return S_FALSE;
  }
  return S_OK;
}
