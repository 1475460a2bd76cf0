// The Preview device page of the Preferences sheet: the external video
// device that shows the preview, its options and the stereoscopic output
// controls of the device preview. The device library that lists the devices
// and runs their options is not part of the program yet (a stand-in: the
// video device controller and its property page site replace it), so the
// page shows its controls greyed, the device list with its none row and a
// text that says no device is installed; OK or Apply only commits.
#pragma once

#include <windows.h>

INT_PTR CALLBACK PreviewDevicePage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
