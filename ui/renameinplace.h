// A modeless edit box laid over a rectangle of a window, to rename something
// where its name is shown: Enter or losing the focus applies the text, Escape
// withdraws it; either way the box then closes itself.
#pragma once

#include <windows.h>

#include <functional>

// Receives the edited text once, when the rename is applied.
using RenameInPlaceApply = std::function<void(const wchar_t* text)>;

// Shows the box over `box` (parent client coordinates) with `text` selected,
// holding at most maxChars characters, in `font` (null: the user-interface
// font), and gives it the focus. E_POINTER without a parent or apply,
// E_INVALIDARG for an empty box or a count below 1, E_OUTOFMEMORY, or the
// Win32 failure of the window.
HRESULT RenameInPlace_Begin(HWND parent, const RECT& box, const wchar_t* text, int maxChars, HFONT font,
                            RenameInPlaceApply apply);
