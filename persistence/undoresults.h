// The undo buffer's own result codes, and the write-failure switch its
// tests use to show that a failing step leaves the project as it was.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

// A short write into an undo or redo file.
constexpr HRESULT QZ_E_UNDOSHORTWRITE = QzFail(0x09);
// Undo or Redo is held until the job's GUI side has stopped the transport,
// taken the mixer graph down or applied pending mixer changes.
constexpr HRESULT QZ_S_UNDOHELD = QzSuccess(0x02);
// The hold could not be resolved (the transport did not stop): the steps not
// done stay where they are.
constexpr HRESULT QZ_E_UNDOSTILLHELD = QzFail(0x0E);

// Makes the n-th file write from now fail as a full disk would (0 never;
// 1 the next one). Test seam; the program never sets it.
void UndoResults_FailWriteAfter(int writes);
// Counts one write; true when it is the one to fail.
bool UndoResults_ShouldFailWrite();
