// The toolbar wrapper: a small window of class "TAVRO.ToolbarWrapper" that
// hosts one toolbar, paints the skin's face behind it, passes toolbar messages
// on, re-addresses the toolbar's notifications as its own and draws the
// buttons in the skin's colours.
#pragma once

#include <windows.h>
#include <commctrl.h>

constexpr wchar_t kToolbarWrapperClass[] = L"TAVRO.ToolbarWrapper";

// Wrapper messages beyond the toolbar's own (every message from WM_USER up
// that is not one of these goes to the toolbar and its answer comes back).
constexpr UINT QZTBW_SETSYSTEMFACE = 1537;  // (flag, 0): paint with the system face
constexpr UINT QZTBW_SETSECONDFLAG = 1538;  // (flag, 0)
constexpr UINT QZTBW_GETTOOLBARLONG = 1539; // (index, 0): GetWindowLongW of the toolbar
constexpr UINT QZTBW_SETTOOLBARLONG = 1540; // (index, value): SetWindowLongW on the toolbar

// What CreateWindowEx hands the wrapper.
struct QZTOOLBARWRAPPER_CREATE {
  HWND parent;
  UINT id;
  const TBBUTTON* buttons;
  int count;
  HWND* tooltipOut;  // may be null
};

// Registers the class on first use and makes the wrapper with its toolbar; null on failure.
HWND ToolbarWrapper_Create(HWND parent, UINT id, const TBBUTTON* buttons, int count, HWND* tooltipOut);
// The button of a command for a layout; false for a command that has none.
typedef bool (*ToolbarButtonLookup)(UINT command, TBBUTTON* button);
// Up to 1,024 commands of a layout turned into buttons, unknown commands dropped.
HWND ToolbarWrapper_CreateFromLayout(HWND parent, UINT id, const UINT* layout, int count, ToolbarButtonLookup lookup,
                                     HWND* tooltipOut);
// A wrapper without buttons, then the extended style (when not 0), the image
// lists and the buttons set through the wrapper, the tooltip restyled.
HWND ToolbarWrapper_CreateEmpty(HWND parent, DWORD ignored, DWORD extendedStyle, UINT id, const TBBUTTON* buttons,
                                int count, HIMAGELIST normal, HIMAGELIST hot, HIMAGELIST disabled, HWND* tooltipOut);
// Moves a wrapper (its toolbar is re-made under it) or a bare toolbar (re-made
// under newParent, the new window written back to *window) to newParent; 1,
// or 0 for a null window.
int ToolbarWrapper_SetParent(HWND* window, HWND* tooltipOut, HWND newParent);
// The inner toolbar of a wrapper, null for any other window.
HWND ToolbarWrapper_GetToolbar(HWND wrapper);
// Unregisters the class (when no wrapper is left); for orderly shutdown and tests.
void ToolbarWrapper_UnregisterClass();
// When set, a click on a wrapper leaves the focus where it is instead of giving
// it to the main window. Returns the previous setting.
BOOL ToolbarWrapper_SetKeepFocus(BOOL keep);
