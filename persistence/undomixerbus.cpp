/*
 * Both functions pass their record to UndoBuffer_CountRecord and return its result.
 */
#include "persistence/undomixerbus.h"

#include "persistence/undobuffer.h"

HRESULT UndoStore_RecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) {
  const UndoMixerBusKey key{channelKind, channelIndex};
  return UndoBuffer_CountRecord(project, kUndoRecordMixerBus, &key, recordKind);
}

// The project itself serves as the key; the last argument has no effect.
HRESULT UndoStore_RecordProjectPart(QZPROJECT* project, int kind, BOOL /*force*/) {
  return UndoBuffer_CountRecord(project, kUndoRecordProjectPart, project, kind);
}
