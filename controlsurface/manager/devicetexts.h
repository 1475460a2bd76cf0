// The template and status texts of a configured device, as its driver gives
// them through ISurfaceDriverInfo for the External control page's list. The
// buffer is emptied first and always ends terminated; the call into the
// driver runs under the driver guard. GUI thread.
#pragma once

#include <windows.h>

class CControlSurface;
struct ControlDeviceRecord;

enum class DeviceText { Template, Status };

// The most characters the device list shows of each text, the terminator included.
constexpr int kDeviceTextChars = 260;

// S_OK with the driver's text; S_FALSE for a null record or buffer, a driver
// that gives no texts or whose call failed (the buffer left empty).
HRESULT ControlSurface_GetDeviceText(CControlSurface* manager, const ControlDeviceRecord* record, DeviceText which,
                                     wchar_t* buffer, int chars);
