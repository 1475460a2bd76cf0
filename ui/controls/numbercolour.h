// Number and colour conversion helpers shared by dialog controls, preference
// editors and the skin: a number typed by the user read within limits, and an
// 8-bit colour turned into the float colour of the pixel routines.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/images/dibblend.h"

// Out-of-range numbers are brought to the nearer limit instead of giving the default.
constexpr DWORD QZTEXTNUM_CLAMP = 1;

// The number the text holds (C-locale digits, a point or comma before the
// fraction, an optional exponent; spaces around it); the default for an empty
// or unreadable text, and for a number outside [minimum, maximum] unless
// QZTEXTNUM_CLAMP is given.
double QzTextToDoubleTokenEx(const wchar_t* text, double defaultValue, double minimum, double maximum,
                             const wchar_t** end, DWORD flags);
double TextToDoubleDefault(const wchar_t* text, double defaultValue, double minimum, double maximum, DWORD flags);

// Each byte times 1/255; only the low 8 bits of each argument count.
void RgbaFloat_FromBytes(tQZDIBPIXEL* colour, int red, int green, int blue, int alpha);

// The media pool's search modes that look for the criterion's text inside a
// field (0 found, 1 not found); the others compare values.
bool MediaPool_IsTextSearchMode(int32_t comparisonMode);
