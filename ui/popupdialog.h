// The toolkit's pop-up: a small dialog that opens over a control, runs the
// application's message loop until the user is done with it and then
// destroys itself, remembering why it closed. It closes on a click outside
// it, when the application loses activation, on Enter, Escape, Tab or
// Shift+Tab as its options say, or when it is told to close.
#pragma once

#include <windows.h>

#include "ui/dialog.h"

// Why a pop-up closed.
enum : int {
  QZPOPUP_END_OUTSIDE = 0,  // a click outside, deactivation, a close without reason
  QZPOPUP_END_ENTER = 1,
  QZPOPUP_END_ESCAPE = 2,
  QZPOPUP_END_TAB = 3,
  QZPOPUP_END_SHIFTTAB = 4,
};

// Options of a pop-up.
enum : DWORD {
  QZPOPUP_ENTER_CLOSES = 0x01,
  QZPOPUP_ESCAPE_CLOSES = 0x02,
  QZPOPUP_RELEASES_STAY = 0x08,   // mouse button releases never close it
  QZPOPUP_LET_ONE_RELEASE = 0x10, // the next button release is let through once
  QZPOPUP_TAB_CLOSES = 0x20,      // Tab and Shift+Tab close it (never with Ctrl)
};

// Posted to a pop-up to close it; wParam is the reason.
constexpr UINT QZWM_POPUP_CLOSE = 1550;
// The application's re-post of an activation change (low word of wParam: active).
constexpr UINT QZWM_POPUP_ACTIVATEAPP = 1548;

class CQzHidingDialog : public CQzDialog {
 public:
  explicit CQzHidingDialog(DWORD options) : options_(options) {}

  HRESULT Create(UINT templateId, HWND parent, int controlId);
  HRESULT CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, int controlId);
  // Runs the application's message loop until the pop-up has closed.
  int Run();
  // Asks the pop-up to close with the reason (nothing when it has no window).
  void Close(int reason);

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

  int EndReason() const { return endReason_; }
  DWORD CloseTime() const { return closeTime_; }
  // Whether a button press outside closed the pop-up (the press stays queued
  // for the window pressed), and where on the screen it came (GetMessagePos's form).
  bool ClosedByPress() const { return closedByPress_; }
  DWORD ClosePos() const { return closePos_; }
  bool IsOpen() const { return isOpen_ != 0; }
  HWND Parent() const { return parent_; }
  HWND SavedFocus() const { return savedFocus_; }
  DWORD Options() const { return options_; }

  // The loop's filter: 0 ends the loop.
  static int LoopFilter(MSG* message, int phase, void* popup);
  // Whether a click on the window counts as inside the pop-up.
  static bool IsInside(HWND popup, HWND clicked);

 private:
  HRESULT AfterCreate(HRESULT created, HWND parent);
  int CloseFromLoop(MSG* message, int phase);
  bool OwnsKeyMessage(const MSG* message) const;

  int endReason_ = QZPOPUP_END_OUTSIDE;
  DWORD options_ = 0;
  HWND parent_ = nullptr;
  HWND savedFocus_ = nullptr;
  DWORD closeTime_ = 0;
  DWORD closePos_ = 0;
  bool closedByPress_ = false;
  HWND previousActive_ = nullptr;
  LONG isOpen_ = 0;
};
