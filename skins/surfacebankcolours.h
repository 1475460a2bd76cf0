// The colours the control-surface devices are told apart by: device (or
// bank) n shows in stripe colour n mod 6 of the running colour scheme, in
// the track headers' surface strip and in what the drivers read. The same
// with or without control surfaces.
#pragma once

#include <windows.h>

COLORREF ControlSurface_GetBankColor(int group);
