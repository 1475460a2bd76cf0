// What the kernel's slider windows (fader, trackbar) share: the registration
// of their window class, the mapping between a position and a pixel offset
// along the thumb's run, and the mouse's leaving for their hot thumbs.
#pragma once

#include <windows.h>

#include <cstdint>

// Registers the class once for the process; S_OK when it is there.
HRESULT KrnCtl_RegisterClass(const wchar_t* name, WNDPROC procedure, UINT style);

// The position at an offset along a run of `length` pixels (the offset kept
// on the run; the minimum at 0, the maximum at the run's end, rounded to the
// nearest), and the offset of a position (kept in range). An empty run or
// range gives the minimum and offset 0.
int32_t KrnCtl_PositionAlong(int32_t minimum, int32_t maximum, int length, int offset);
int KrnCtl_OffsetOf(int32_t minimum, int32_t maximum, int length, int32_t position);

// Asks for WM_MOUSELEAVE when the mouse leaves the window.
void KrnCtl_TrackLeave(HWND window);
