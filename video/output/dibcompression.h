// Which DIB compressions the clipboard stream takes.
#pragma once

#include <windows.h>

// 1 when the clipboard stream cannot take a DIB of the compression; 0 for
// BI_RGB, BI_BITFIELDS, "QZGS" and "QZDB".
int DibCompression_IsUnsupported(DWORD compression);
