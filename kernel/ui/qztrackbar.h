// The kernel's dialog trackbar: a horizontal trackbar window (class
// "QzKrn_Trackbar_Class") that a dialog places from its template and drives
// with the common trackbar's messages (TBM_SETRANGE, TBM_SETRANGEMIN and
// MAX, TBM_SETPOS, TBM_GETPOS, the line and page sizes; tick marks are not
// drawn). It moves itself and then tells its parent through WM_HSCROLL with
// the common trackbar's codes: a drag of the thumb (TB_THUMBTRACK while it
// moves, TB_THUMBPOSITION and TB_ENDTRACK at the release), a press beside
// the thumb pages toward it, the arrow keys step a line, Page Up and Page
// Down page, Home and End go to the ends (TB_ENDTRACK when the key goes up).
// It draws a sunken groove and a raised thumb, or, told kKrnCtlSetParentDraw
// (kernel/ui/qzctlcustomdraw.h), asks its parent to paint it first.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr wchar_t kTrackbarClassName[] = L"QzKrn_Trackbar_Class";

// The thumb's width in pixels.
constexpr int kTrackbarThumbWidth = 10;

// Registers the window class once for the process; S_OK when it is there.
HRESULT Trackbar_Register();

// The position shown at a thumb centre's x inside a client width and back.
int32_t Trackbar_PositionAtX(int32_t minimum, int32_t maximum, int clientWidth, int x);
int Trackbar_XOfPosition(int32_t minimum, int32_t maximum, int clientWidth, int32_t position);
