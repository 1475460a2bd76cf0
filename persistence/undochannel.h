// Undo of mixer channels: a channel part ("mxch") goes into the open step's
// file as the other records do; the objects of the newest step let a repeated
// control drag extend that step instead of making a new one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "persistence/undobuffer.h"

class MixerChannel;

// Records the channel's state of the part (surround pan, FX chain, level and
// pan, sends) into the open step; the first record of a channel and part in a
// step wins. E_UNEXPECTED without an open step, S_FALSE while undo is off,
// E_POINTER for null arguments, E_INVALIDARG for another part or a channel
// that is not the project's.
HRESULT UndoStore_RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part);

// The channels the newest undo step recorded as {index, kind, not found} when
// its op code is `opCode` (a drag of the same control goes on); otherwise
// count 0 and null. The caller frees the array with UndoStore_FreeObjects.
HRESULT UndoStore_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects, int32_t* count);
// 1 and the entry marked when an entry has the id and owner, else 0.
BOOL UndoStore_MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner);
// 1 when any entry's found flag is clear.
BOOL UndoStore_HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count);
void UndoStore_FreeObjects(UndoObjectEntry* objects);

// Undoes the newest step when it holds channel records. S_FALSE when it holds
// none (or there is no step).
HRESULT UndoBuffer_UndoChannelStep(QZPROJECT* project);
