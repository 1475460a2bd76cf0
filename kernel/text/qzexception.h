// Text of an exception record for error reports.
#pragma once

#include <windows.h>

// Writes "Exception 0x%08X at 0x%p in <module>+0x..., thread '<name>' (id)" and,
// for access violations, the address and kind, as ANSI text cut to `bytes`.
// Returns the characters written.
int QzErrorHandler_FormatException(const EXCEPTION_POINTERS* pointers, const char* threadName, char* buffer,
                                   int bytes);
