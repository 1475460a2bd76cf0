// Colours typed as text in the colour editor: "#RRGGBB" or "#RRGGBBAA" (the
// '#' may be left out), two hexadecimal digits a channel; anything else is
// refused.
#pragma once

#include <string>

#include "ui/images/dibblend.h"

bool PropGrid_ParseColour(const wchar_t* text, tQZDIBPIXEL* colour);
std::wstring PropGrid_FormatColour(const tQZDIBPIXEL& colour);
