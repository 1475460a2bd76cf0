// The error box: the operation's text, the code's text, the subject and the
// detail lines of the calling thread (kernel/text/qzerrortext.h) in one
// message box.
#pragma once

#include <windows.h>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"

enum : UINT {
  QZERRBOX_PENDING = 0x1,  // show the pending error when `code` is 0, then clear it
};

// Shows the error box for `code` over `owner`: the operation's text (resource
// string id `operation`, its "%08X" filled with the code's eight hexadecimal
// digits and its "%s" with `subject`), the code's text, the
// subject and the detail lines. Returns the button pressed. A cancel code
// (QZ_E_CANCELLED) or S_OK with no details shows nothing and gives IDCANCEL / IDOK.
int QzErrorHandler_MsgBox(HWND owner, UINT style, UINT operation, HRESULT code, const wchar_t* subject,
                          UINT flags);

// Shows a text in the box over `owner` (-1: a worker's box, on top), under
// `caption` or, for null, the error boxes' caption; through the installed box
// when there is one. Returns the button pressed.
int QzErrorHandler_ShowText(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style);

// Caption of the error boxes.
HRESULT QzErrorHandler_SetCaption(const wchar_t* caption);
// The caption, cut and terminated to `chars`.
void QzErrorHandler_GetCaption(wchar_t* buffer, int chars);

// What shows the error boxes and gives the answer: the system message box, or
// one installed in its place (unattended runs and tests). An owner of -1 is a
// box of a worker thread, with no owner but on top.
struct IQzErrorBox {
  virtual int Show(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) = 0;

 protected:
  ~IQzErrorBox() = default;
};
// Installs a box in place of the system's (null takes it back) and returns
// the one it replaces.
IQzErrorBox* QzErrorHandler_InstallBox(IQzErrorBox* box);
// The box installed in place of the system's, or null.
IQzErrorBox* QzErrorHandler_InstalledBox();
