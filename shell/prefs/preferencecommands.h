// The commands that flip a preference or set the grid, and what the menus
// read back from them.
#pragma once

#include <windows.h>

#include <cstdint>

// TRUE with the preference's state in *checked when the id flips a preference.
BOOL PreferenceCommands_GetCheck(UINT id, BOOL* checked);
// The grid setting a grid command stores (100-ns units when positive,
// 0 the ruler, negative a musical or frame grid); FALSE for another id.
BOOL PreferenceCommands_GridValue(UINT id, int64_t* value);
// The grid command matching the stored grid, or 0 when none does.
UINT PreferenceCommands_CurrentGridCommand();
