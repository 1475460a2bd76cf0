// The colour-pick control: a field and a bar to pick a colour with the mouse
// or the arrow keys, and an optional alpha bar. In its normal mode the field
// runs saturation from left to right and lightness from bottom to top at the
// hue of the bar; in its hue mode the field runs hue and saturation and the
// bar lightness. It reports every change to its parent as WM_COMMAND with
// QZCOLORPICK_CHANGED and the end of a drag with QZCOLORPICK_RELEASED.
#pragma once

#include <windows.h>

#include "ui/images/dibblend.h"

// The class name the picker dialog uses.
inline constexpr wchar_t kQzColorPickClass[] = L"QzKrn_ColorPick_Class";

constexpr UINT QZCPM_GETCOLOR = 1794;  // lParam: tQZDIBPIXEL* filled; answers 1
constexpr UINT QZCPM_SETCOLOR = 1795;  // lParam: const tQZDIBPIXEL*; no notification
constexpr UINT QZCPM_GETHSL = 1796;    // lParam: double[3] hue, saturation, lightness, each 0 to 1
constexpr UINT QZCPM_SHOWALPHA = 1801; // wParam 1 shows, 0 hides the alpha bar
constexpr UINT QZCPM_SETMODE = 1803;   // wParam 1 the hue mode, 0 the normal mode
constexpr WORD QZCOLORPICK_CHANGED = 0x700;
constexpr WORD QZCOLORPICK_RELEASED = 2;

// Registers the control's window class under the name given (again without harm).
HRESULT QzColorPickInitialize(HINSTANCE instance, const wchar_t* className);

// Where the parts of a control of this client size lie (for drawing and tests).
struct ColorPickLayout {
  RECT field, bar, alpha;  // alpha empty while hidden
};
ColorPickLayout ColorPick_Layout(const RECT& client, bool showAlpha);
