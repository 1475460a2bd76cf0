// The Event Pan/Crop window's workspace options an earlier version kept as
// one record of the settings store, carried over once to their preferences.
#pragma once

#include "kernel/base/qzmetric.h"

// Where the earlier version kept the record: six int32 (option bits, move
// constraint, open sections, pane width with -1 for never saved, grid
// divisions, tool).
constexpr int kEarlierPanCropOptionsMetric = 11370;

// Moves the record's six values to their own ids and deletes it, before the
// block is loaded (which then holds them in range). Nothing when there is no
// record of the record's length, when its pane width says it was never saved
// (it is deleted), or when any of the six ids holds a value already (the
// record is deleted: the values of this version win).
void PanCropPrefs_MoveStored(HQZMETRIC key);
