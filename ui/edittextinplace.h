// A borderless one-line rich-edit pop-up that edits a text in place over a
// rectangle of its parent: Enter or a click elsewhere (and Tab when asked)
// keeps the edit, Escape withdraws it.
#pragma once

#include <windows.h>

// The rich-edit library cannot be loaded.
constexpr HRESULT QZEDITINPLACE_E_NOLIBRARY = E_FAIL;
constexpr int kEditInPlaceControlId = 1001;
constexpr int kEditInPlaceFontId = 100;

struct QZEDITTEXTINPLACE {
  wchar_t* text;    // in: the text shown; out: the edited text when it is kept
  int maxLength;    // characters without the terminator; text holds maxLength + 1
  HFONT font;       // null: the user-interface font
  DWORD editStyle;  // further styles of the edit control
  BOOL border;      // a border around the pop-up
  BOOL tabEnds = FALSE;  // Tab and Shift+Tab close it too, keeping the edit
};

// Runs the editor over rect (parent client coordinates) until it closes;
// *endReason (may be null) receives why it closed (QZPOPUP_END_*).
// E_POINTER or E_INVALIDARG for bad arguments, E_OUTOFMEMORY when the
// template cannot be built, QZEDITINPLACE_E_NOLIBRARY without the library.
HRESULT QzHidingDialog_EditTextInPlace(HWND parent, const RECT& rect, QZEDITTEXTINPLACE* edit, int* endReason);

// The editor's window rectangle in parent client coordinates for a font
// height: rect's width, the font height plus 4, centred vertically.
RECT EditTextInPlace_Placement(const RECT& rect, int fontHeight);
