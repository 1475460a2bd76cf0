// The undo buffer's write-failure switch its tests use to show that a failing
// step leaves the project as it was (its result codes are in
// kernel/vocabulary/results.h).
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

// Makes the n-th file write from now fail as a full disk would (0 never;
// 1 the next one). Test seam; the program never sets it.
void UndoResults_FailWriteAfter(int writes);
// Counts one write; true when it is the one to fail.
bool UndoResults_ShouldFailWrite();
