// Numbers typed into the property grid's editors: the fraction follows a
// point (the form the grid shows) or the user's own decimal separator; any
// other separator is refused, as is anything but one finite number inside
// the row's limits.
#pragma once

#include <windows.h>

#include <string>

// Longest text taken as a number; anything longer is refused.
constexpr size_t kQzPropNumberTextLimit = 64;

// The user's decimal separator (a point when the locale names none or a longer one).
wchar_t PropGrid_UserDecimalSeparator();
// True and the number when the text (spaces around it allowed) is one finite
// number within [minimum, maximum]; false and *value untouched otherwise.
bool PropGrid_ParseNumber(const wchar_t* text, double minimum, double maximum, double* value);
// The number as the row shows it, through the row's format ("$1.3f" style).
std::wstring PropGrid_FormatNumber(const wchar_t* format, double value);

// What a numeric row allows and how it steps, shared by its handler and editors.
struct QzPropNumberParams {
  double minimum = 0.0;
  double maximum = 1.0;
  double neutral = 0.5;
  double sliderScale = 1000.0;  // slider ticks per unit
  double precision = 0.001;
  double smallStep = 0.01;
  double largeStep = 0.1;
  DWORD spinFlags = 6;
  std::wstring format = L"$1.3f";
};
