/*
 * Counts a ripple record for a project, refusing a null project or other kinds.
 */
#include "persistence/undobuffer.h"

#include "model/core/project.h"

HRESULT UndoStore_RecordRipplePart(QZPROJECT* project, int kind) {
  if (!project) return E_POINTER;
  if (kind != 29) return E_FAIL;
  return UndoBuffer_CountRecord(project, kUndoRecordProjectPart, &project->ripple, kind);
}
