// The display name of a plug-in as the FX windows show it.
#pragma once

#include <windows.h>

// Drops the maker word and the separators after it; a name that does not fit
// is cut and ends in "...". Returns the characters written.
int FxName_Format(const wchar_t* name, wchar_t* buffer, int size);
