// GDI drawing into a DIB of the kernel (kernel/dib/qzdib.h): a memory device
// context with the DIB's bitmap selected, for the windows and skins that draw
// with GDI. Engine code draws into DIBs through their pixels only.
#pragma once

#include <windows.h>

#include "kernel/dib/qzdib.h"

// The device context between begin and end (nests); null when none can be made.
HDC QzDib_BeginGdi(QZDIB* dib);
// Ends one begin; the last one flushes GDI and frees the device context.
void QzDib_EndGdi(QZDIB* dib);
