// Wide text formatting. Conversions start with '%' or '$' (resource texts use
// '$' where a format has '%'); "$1.3f" and "%1$.3f" name their argument by
// position. Conversions follow the Windows wide rules: %s and %c take wide
// text, %hs / %S and %hc / %C narrow. %n is not supported.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

#include "kernel/vocabulary/results.h"

// Bounded forms cut to capacity - 1 characters and terminate; a cut result gives
// STRSAFE_E_INSUFFICIENT_BUFFER; a null format gives E_INVALIDARG and an empty buffer.
// A conversion that cannot be parsed stays in the text as it stands.
HRESULT QzCchPrintF(wchar_t* buffer, int capacity, DWORD flags, const wchar_t* format, ...);
HRESULT QzNVPrintF(wchar_t* buffer, int capacity, int* written, const wchar_t* format, va_list args);

// Formats into a string of any length.
std::wstring QzFormatV(const wchar_t* format, va_list args);
std::wstring QzFormat(const wchar_t* format, ...);

// Formats into a fixed array; returns the characters written.
template <size_t N>
int QzPrintF(wchar_t (&buffer)[N], const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int written = 0;
  QzNVPrintF(buffer, static_cast<int>(N), &written, format, args);
  va_end(args);
  return written;
}
