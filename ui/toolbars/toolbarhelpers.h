// Toolbars: every toolbar of the program is a common-controls toolbar with the
// same style, the program's three shared image lists and its tooltip in the
// skin's look. These helpers create, re-create (a toolbar keeps notifying the
// parent it was made with, so a new parent needs a new toolbar), destroy and
// query them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "kernel/text/qzlang.h"

// WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_LIST |
// TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE
constexpr DWORD kToolbarStyle = 0x5600194C;
constexpr DWORD kToolbarExStyle = TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS;
// No toolbar to work on.
HRESULT Toolbar_NoToolbar();

// An empty toolbar of the style and id under parent; its strings come from the language.
HWND QzCreateToolbarEmpty(HQZLANG language, HWND parent, DWORD style, UINT id);

// The application's shared image lists, attached to every toolbar; they outlive the toolbars.
// New lists (the skin's images made again) replace the last ones in every
// toolbar of this thread that shows them, so none keeps a list that is
// freed; null lists (the images let go of) touch no toolbar.
void Toolbar_SetSharedImageLists(HIMAGELIST normal, HIMAGELIST hot, HIMAGELIST disabled);
// The normal one of them (null before the application sets them); other
// windows draw the program's images from it.
HIMAGELIST Toolbar_GetSharedImageList();

// The toolbar with the buttons; a string field other than 0 and -1 is a string
// id whose text is loaded. The tooltip goes to tooltipOut (may be null).
HWND Toolbar_Create(HWND parent, UINT id, const TBBUTTON* buttons, int count, HWND* tooltipOut);
// Rebuilds the toolbar under newParent with its buttons, texts, image lists,
// style, id, rows and place; the new window goes back to *toolbar. 0 when the
// toolbar is null or the new one cannot be made, else 1.
int Toolbar_Recreate(HWND* toolbar, HWND* tooltipOut, HWND newParent);
// Detaches the shared image lists and destroys the window; 0 for a null window.
int Toolbar_Destroy(HWND toolbar);
// The command's button rectangle: E_INVALIDARG for a null rect or an empty
// rectangle (a command the toolbar does not hold), QZ_E_NOTCREATED without a toolbar.
HRESULT Toolbar_GetButtonRect(HWND toolbar, UINT command, RECT* rect);
// The same for a docked window's toolbar (its wrapper or bare toolbar child).
HRESULT Toolbar_GetButtonRectOfWindow(HWND docked, UINT command, RECT* rect);
// Sets the state, keeping the pressed bit as it is.
void ToolbarButton_SetStateKeepPressed(HWND toolbar, UINT command, UINT state);
// Sets the text; BTNS_SHOWTEXT follows whether the text is empty.
void ToolbarButton_SetText(HWND toolbar, UINT command, const wchar_t* text);
// The same with a string of the language (0: the empty text).
void ToolbarButton_SetTextId(HWND toolbar, UINT command, UINT stringId);
