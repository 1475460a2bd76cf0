// Moving the envelope points of the main timeline's bus rows.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;

// Moves the envelope points at or after `from` of every bus row of the main
// timeline view by `amount` (>= 0), later with `direction` 1, earlier with 0.
// Only the current project has bus rows; another project, or no view, is
// S_FALSE. Points with the ripple mark stay when `keepMarked` is set.
HRESULT BusRows_ShiftEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                                 BOOL repaint);
