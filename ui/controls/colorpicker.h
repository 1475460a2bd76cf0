// The colour picker dialog: the colour-pick control over fields for red,
// green, blue, hue, saturation, luminance and alpha, with an optional
// callback told of every change while the dialog runs.
#pragma once

#include <windows.h>

#include "ui/images/dibblend.h"

typedef void (*QzColorPickerCallback)(void* context, tQZDIBPIXEL colour);

constexpr DWORD QZCOLORPICKER_NOALPHA = 0x100;
constexpr DWORD QZCOLORPICKER_HUEMODE = 0x200;

// Item ids of the dialog.
constexpr int kColorPickerPick = 1744;
constexpr int kColorPickerRed = 1746, kColorPickerGreen = 1748, kColorPickerBlue = 1750;
constexpr int kColorPickerHue = 1752, kColorPickerSaturation = 1754, kColorPickerLuminance = 1756;
constexpr int kColorPickerAlpha = 1758;
constexpr int kColorPickerAlphaLabel = 1757;

struct ColorPickerRequest {
  tQZDIBPIXEL colour{0, 0, 0, 1.0f};
  void* context = nullptr;
  QzColorPickerCallback callback = nullptr;
  UINT captionId = 0;  // a string of the program's module; 0 keeps "Colour"
  DWORD flags = 0;
  // Kept by the dialog.
  tQZDIBPIXEL reported{0, 0, 0, 1.0f};
  bool initialising = false;
};

// Runs the dialog modally on a copy of the colour (opaque black without one).
// 0 when it ended with OK (the colour written back when given), 1 otherwise.
int ColorPicker_DoModal(HWND owner, tQZDIBPIXEL* colour, void* context, QzColorPickerCallback callback,
                        UINT captionId, DWORD flags);

INT_PTR CALLBACK ColorPicker_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the colour to the control and fills the fields from it.
void ColorPicker_UpdateFields(HWND dialog);

// Centres a window on its owner (the work area of its monitor without one),
// kept inside that work area.
void QzWndCenter(HWND window);
