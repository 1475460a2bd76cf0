// The kernel's dialog fader: a vertical fader window (class "QzKrn_Fader_Class")
// that a dialog places from its template. Its owner sets the range, the
// default and the position by messages and hears of every change through
// WM_VSCROLL (low word of wParam: the code, high word: the signed position of
// the thumb codes; lParam: the fader window). A press on the thumb begins a
// drag (code 9), moves track the thumb (5) and the release ends it (8); a
// press beside the thumb pages toward it, the arrow keys step a line, Page Up
// and Page Down page, Home and End go to the ends and a double click returns
// to the default. The owner answers each code and asks `Fader_DefScrollProc`
// for the new position, which it also sets.
//
// The thumb is the first image list handed over with kFaderSetThumbs
// (its normal cell, the pressed one while dragged), stretched over the thumb;
// without images, or while disabled, it is a plain push button face. Told
// kKrnCtlSetParentDraw (kernel/ui/qzctlcustomdraw.h), it asks its parent to
// paint it first (the thumb pressed while dragged, hot under the mouse).
#pragma once

#include <windows.h>

#include <cstdint>

constexpr wchar_t kFaderClassName[] = L"QzKrn_Fader_Class";

// Messages of the fader (wParam, lParam).
enum : UINT {
  kFaderEnable = 10,          // (enabled, 0)
  kFaderSetMinimum = 1550,    // (0, minimum)
  kFaderSetMaximum = 1551,    // (0, maximum)
  kFaderSetPosition = 1552,   // (redraw, position)
  kFaderSetDefault = 1553,    // (0, default position)
  kFaderGetPosition = 1554,   // () -> position
  kFaderGetMinimum = 1555,    // () -> minimum
  kFaderGetMaximum = 1556,    // () -> maximum
  kFaderGetDefault = 1557,    // () -> default position
  kFaderSetThumbs = 1589,     // (thumbs HIMAGELIST, second images HIMAGELIST)
};

// Notification codes in the low word of WM_VSCROLL's wParam.
enum : int {
  kFaderLineDown = 0,    // one line lower
  kFaderLineUp = 1,      // one line higher
  kFaderPageDown = 2,
  kFaderPageUp = 3,
  kFaderThumbSet = 4,    // the position in the high word, set at once
  kFaderThumbTrack = 5,  // the position in the high word, while dragged
  kFaderToMaximum = 6,
  kFaderToMinimum = 7,
  kFaderEnd = 8,
  kFaderBegin = 9,       // a drag starts (the owner may touch automation)
};

// The thumb's height in pixels.
constexpr int kFaderThumbHeight = 10;

// Registers the window class once for the process; S_OK when it is there.
HRESULT Fader_Register();

// The new position for a WM_VSCROLL from a fader (lParam: the fader window):
// the line or page step from the current position, the thumb's position or
// an end, kept in range; the fader is set to it (redrawn). Codes 8 and 9
// answer the current position.
int32_t Fader_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int32_t lineStep, int32_t pageStep);

// The position shown at a y inside a client height and back (top: maximum).
int32_t Fader_PositionAtY(int32_t minimum, int32_t maximum, int clientHeight, int y);
int Fader_YOfPosition(int32_t minimum, int32_t maximum, int clientHeight, int32_t position);
