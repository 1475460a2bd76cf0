// Error texts: texts for HRESULTs, and the detail lines and pending error of
// the calling thread that the next error box shows (kernel/ui/qzerrorbox.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/text/qzlang.h"

struct QZERRORTABLEENTRY {
  HRESULT code;
  UINT stringId;  // resource string with the code's text
};

// Registers texts for codes; later tables take precedence over earlier ones.
HRESULT QzErrorHandler_AddErrorTable(HQZLANG language, const QZERRORTABLEENTRY* table, int count);
// Takes back the tables registered from `table`; S_FALSE when there was none.
HRESULT QzErrorHandler_RemoveErrorTable(const QZERRORTABLEENTRY* table);

// The text for a code: registered tables, then the system's message text,
// then "Error 0x%08X". Cut and terminated to capacity.
HRESULT QzErrorHandler_GetHresultString(HRESULT code, wchar_t* buffer, int capacity);
// The same text, whole.
std::wstring QzErrorHandler_CodeText(HRESULT code);

// Detail lines of the calling thread, shown (and cleared) by the next box.
void QzErrorHandler_DetailsInit();
HRESULT QzErrorHandler_DetailsAddString(HRESULT code, const wchar_t* text);
int QzErrorHandler_DetailsCount();
// The calling thread's detail lines in the order they were added; none are left.
std::vector<std::wstring> QzErrorHandler_DetailsTake();
// A detail line with the code it was added with.
struct QzErrorDetail {
  HRESULT code;
  std::wstring text;
  bool operator==(const QzErrorDetail&) const = default;
};
// The same, each line with its code.
std::vector<QzErrorDetail> QzErrorHandler_DetailsTakeWithCodes();

// The calling thread's pending error, shown by a box with flag QZERRBOX_PENDING.
void QzErrorHandler_SetLastError(HRESULT code);
HRESULT QzErrorHandler_GetLastError();
HRESULT QzErrorHandler_TranslateWin(DWORD win32Error);
