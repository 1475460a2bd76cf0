// The loop the open Preferences sheet runs in. The sheet is modeless; the
// program's own modal loop (installed at start-up by the frame) runs it with
// the rest of the program disabled, passes each message through the sheet's
// dialog keys and ends once OK or Cancel left the sheet without a page.
// Without an installed loop a plain one does the same over the owner.
#pragma once

#include <windows.h>

class IPrefsSheetLoop {
 public:
  // Runs the shown sheet until it has no current page or is gone, then
  // destroys it and gives `focusAfter` the focus. -1 when another modal
  // loop already runs (the caller destroys the sheet), else 0.
  virtual int Run(HWND sheet, HWND owner, HWND focusAfter) = 0;

 protected:
  ~IPrefsSheetLoop() = default;
};

// Installs the loop (null takes it back); returns the previous one.
IPrefsSheetLoop* PrefsSheetLoop_Install(IPrefsSheetLoop* loop);
// Runs the sheet in the installed loop, or in the plain one.
int PrefsSheetLoop_Run(HWND sheet, HWND owner, HWND focusAfter);
// Whether the sheet's loop should go on: the sheet exists and shows a page.
bool PrefsSheetLoop_KeepsRunning(HWND sheet);
