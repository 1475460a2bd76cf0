// Display forms of plug-in names.
#pragma once

#include <windows.h>

// The name without the maker's "Ulvo " prefix and the blanks after it, for
// names longer than the prefix; the name itself otherwise. `outStart` (may be
// null) receives the same pointer.
const wchar_t* FxName_StripMakerPrefix(const wchar_t* name, const wchar_t** outStart);
