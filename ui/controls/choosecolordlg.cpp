/*
 * Runs the system colour dialog from a floating-point colour and takes the result back as an
 * opaque one. Cancelling leaves the colour and the stored settings value unchanged.
 */
#include "ui/controls/choosecolordlg.h"

#include <commdlg.h>

#include <algorithm>
#include <cmath>

#include "ui/controls/colorpicker.h"

namespace {
COLORREF g_customColours[kQzCustomColourCount] = {};

// Out-of-range channels are clamped before rounding: 0.5 gives 128, 1.2 gives 255.
BYTE ToByte(float channel) { return static_cast<BYTE>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

UINT_PTR CALLBACK CentreHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) QzWndCenter(dialog);
  return 0;
}
}  // namespace

COLORREF* QzChooseColor_ProgramCustomColours() { return g_customColours; }

int CQzChooseColorDlg::Run(HWND owner) {
  COLORREF custom[kQzCustomColourCount] = {};
  COLORREF* inUse = g_customColours;
  DWORD size = sizeof custom;
  // A stored value of any other size is ignored, since the dialog needs all sixteen entries.
  if (settings_ && SUCCEEDED(QzGetMetricBinary(settings_, kQzCustomColoursMetric, custom, &size)) &&
      size == sizeof custom)
    inUse = custom;
  CHOOSECOLORW choose{sizeof choose};
  choose.hwndOwner = owner;
  choose.rgbResult = RGB(ToByte(colour_.red), ToByte(colour_.green), ToByte(colour_.blue));
  choose.lpCustColors = inUse;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
  choose.lpfnHook = CentreHook;
  if (!ChooseColorW(&choose)) return kQzChooseColorCancelled;
  colour_.red = GetRValue(choose.rgbResult) / 255.0f;
  colour_.green = GetGValue(choose.rgbResult) / 255.0f;
  colour_.blue = GetBValue(choose.rgbResult) / 255.0f;
  colour_.alpha = 1.0f;
  // The dialog has written its edits into inUse. If nothing usable was stored before, this saves
  // the program-wide colours as the first value.
  if (settings_) QzSetMetricBinary(settings_, kQzCustomColoursMetric, inUse, sizeof custom);
  return kQzChooseColorChosen;
}
