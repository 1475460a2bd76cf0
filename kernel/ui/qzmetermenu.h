// The level meter's own menu: the floors within its range (its floor
// marked), reset clip, show labels, hold peaks and hold valleys. A choice is
// handed back to the meter as its WM_COMMAND; the owner then applies what
// changed to the meters it keeps alike.
#pragma once

#include <windows.h>

struct QzMeter;

// Null when the menu cannot be made; the caller destroys it.
HMENU MeterInst_CreateMenu(const QzMeter* meter);
