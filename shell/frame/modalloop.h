// The program's own modal loops on the GUI thread: a modal window (or a
// pop-up window that ends when the user clicks elsewhere), a modal dialog
// from the language resources, the in-place text edit of list cells and
// labels, and the idle work while a system modal loop runs.
#pragma once

#include <windows.h>

// Custom dialogs are offered each message with kModalMsgIsDialogMessage
// (lParam the MSG*; non-zero: taken) and asked kModalMsgKeepRunning after each
// pass (0: the loop ends with the stored result).
constexpr UINT kModalMsgIsDialogMessage = 0x475;
constexpr UINT kModalMsgKeepRunning = 0x476;
constexpr int kModalResultUnset = -2;

// Runs until the window is destroyed or hidden, or (pop-up mode) the user
// presses a button outside it or the focus leaves it (result 1). A press
// inside `cancelRect` (screen coordinates) sends the window IDCANCEL and sets
// *cancelPressed. -1 when a modal loop already runs. The window is destroyed
// afterwards and `focusAfter` gets the focus.
int App_RunModalLoop(HWND window, BOOL popup, BOOL customDialog, const RECT* cancelRect, BOOL* cancelPressed,
                     HWND focusAfter);
// How a window ends the modal loop with `result`: dialogs through EndDialog,
// other windows by hiding.
void App_CloseDialogOrHide(HWND window, int result);
// The window whose modal loop runs, or null.
HWND App_GetModalWindow();
// Creates the dialog from the language resources (owner the frame), places
// it 2 pixels below `below` when given, and runs the modal loop. -1 when a
// loop runs or the dialog cannot be made.
int App_RunModalDialog(UINT dialogId, DLGPROC proc, LPARAM parameter, BOOL popup, const RECT* below,
                       BOOL* cancelPressed);
// The frame's WM_ENTERIDLE: keeps the idle work and the periodic callback
// going while a system dialog box or menu of this thread runs. Returns 0.
LRESULT App_OnEnterIdle(HWND frame, WPARAM kind, HWND window);

// In-place edit results.
enum : int {
  INPLACE_ACCEPTED = 1,
  INPLACE_CANCELLED = 2,
};
// An edit control over `rect` (parent client coordinates) edits `text` (at
// most `maxChars` characters with the terminator). Enter, Tab, a click
// elsewhere or focus loss accept (text copied back, 1); Escape cancels (2,
// text untouched). E_OUTOFMEMORY when the edit cannot be made.
int InPlaceEdit_Run(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                    DWORD extraStyle);
// The same on the rectangle moved 2 pixels left and 1 up.
int InPlaceEdit_RunInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars);
// Like InPlaceEdit_Run, but 0 when ended with the text copied back and 1
// when cancelled; *key tells how it ended: VK_RETURN, VK_TAB, VK_ESCAPE, or
// VK_UP/VK_DOWN (only when *key was non-zero on entry), 0 by a click
// elsewhere or focus loss.
int InPlaceEdit_RunEx(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                      DWORD extraStyle, int* key);
int InPlaceEdit_RunExInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                           DWORD extraStyle, int* key);
// Whether Tab ended the inset edit.
BOOL InPlaceEdit_RunTabInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                             DWORD extraStyle);
