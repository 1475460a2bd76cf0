// The lines the preference load writes to the debug output (what a debugger
// or a debug-output viewer shows) for each stored value it did not take as it
// stood: one of another type or length, or not a number its field can hold
// (the default used), and one the validation replaced (out of its range, a
// folder that is gone: the value used instead).
#pragma once

#include <windows.h>

struct PrefRow;

// A stored value not taken: `why` the read's failure (or S_FALSE for a
// number its field cannot hold); the field keeps its default.
void PrefsLoadLog_Refused(const PrefRow& row, HRESULT why);
// A stored value the validation replaced (out of its range, a folder that
// is gone): `stored` and `used` the field's
// bytes before and after it.
void PrefsLoadLog_Replaced(const PrefRow& row, const BYTE* stored, const BYTE* used);
