// The error box: texts for HRESULTs, detail lines collected before the box,
// and the box itself.
#pragma once

#include <windows.h>

#include "kernel/qzlang.h"

struct QZERRORTABLEENTRY {
  HRESULT code;
  UINT stringId;  // resource string with the code's text
};

// Registers texts for codes; later tables take precedence over earlier ones.
HRESULT QzErrorHandler_AddErrorTable(HQZLANG language, const QZERRORTABLEENTRY* table, int count);

// The text for a code: registered tables, then the system's message text,
// then "Error 0x%08X". Cut and terminated to capacity.
HRESULT QzErrorHandler_GetHresultString(HRESULT code, wchar_t* buffer, int capacity);

// Detail lines of the calling thread, shown (and cleared) by the next box.
void QzErrorHandler_DetailsInit();
HRESULT QzErrorHandler_DetailsAddString(HRESULT code, const wchar_t* text);
int QzErrorHandler_DetailsCount();

// The calling thread's pending error, shown by a box with flag QZERRBOX_PENDING.
void QzErrorHandler_SetLastError(HRESULT code);
HRESULT QzErrorHandler_GetLastError();
HRESULT QzErrorHandler_TranslateWin(DWORD win32Error);

enum : UINT {
  QZERRBOX_PENDING = 0x1,  // show the pending error when `code` is 0, then clear it
};

// Shows the error box for `code` over `owner`: the operation's text (resource
// string id `operation`, its "%s" filled with `subject`), the code's text, the
// subject and the detail lines. Returns the button pressed. A cancel code
// (0x8004E00C) or S_OK with no details shows nothing and gives IDCANCEL / IDOK.
int QzErrorHandler_MsgBox(HWND owner, UINT style, UINT operation, HRESULT code, const wchar_t* subject,
                          UINT flags);

// Shows a text in the message box over `owner` (-1: a worker's box, on top),
// under `caption` or, for null, the error boxes' caption; through the box hook
// when one is set. Returns the button pressed.
int QzErrorHandler_ShowText(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style);

// Caption of the error boxes.
HRESULT QzErrorHandler_SetCaption(const wchar_t* caption);

// Replaces the system message box (unattended runs and tests). A null hook
// restores it. The hook returns the answer.
typedef int (*QZERRORBOXHOOK)(void* context, HWND owner, const wchar_t* caption, const wchar_t* text,
                              UINT style);
void QzErrorHandler_SetBoxHook(QZERRORBOXHOOK hook, void* context);
