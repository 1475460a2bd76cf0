// The transition preferences an earlier version kept in 11204 to 11212 (ids
// the stereoscopic settings own), moved to their own ids once.
#pragma once

#include "kernel/base/qzmetric.h"

// Where the earlier version kept "Default Transition Alignment"; the standard
// and the recent transitions followed it.
constexpr int kEarlierTransitionAlignmentMetric = 11204;

// Moves the alignment (a number) and the eight transitions (id texts in
// braces) from their earlier ids to their own, and marks the store as moved.
// Nothing when the mark is there; a value at an earlier id that is not the
// transitions' kind (a number or bytes where a transition was) stays as it is,
// as does a value that would overwrite one already at the new id.
void TransitionPrefs_MoveStored(HQZMETRIC key);
