// A device's configuration: page 0 of its driver in a small modal dialog,
// "Configure <page title>": the page at its own size, an etched line under
// it and OK at the right below. OK applies the page and closes once the page
// takes it; Escape closes without applying. GUI thread; every call into the
// page goes through the guard.
#pragma once

#include <windows.h>

// The dialog's controls.
constexpr int kDevicePropertiesPageArea = 1683;
constexpr int kDevicePropertiesLine = 1684;

// Runs the dialog over `parent` for the driver object. S_OK once it closed,
// S_FALSE when the driver brings no configuration page, else the failure of
// making or binding the page.
HRESULT DeviceProperties_Show(HWND parent, IUnknown* driver, const wchar_t* deviceName);
