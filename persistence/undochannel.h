// Undo records of mixer channels: the prior strip parameters or FX chain of a
// channel kept with the step that changed it, the objects of the newest step
// (so that a repeated control drag extends it) and undoing such a step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "persistence/undobuffer.h"

class MixerChannel;

// Records the channel's state of the part into the open step; the first record
// of a channel and part in a step wins. E_UNEXPECTED without an open step,
// S_FALSE while undo is disabled, E_POINTER for null arguments.
HRESULT UndoStore_RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part);

// The objects of the newest step when it has the op code and may be merged
// with a new step of it (no other step came after it and it was not undone);
// otherwise count 0 and null. The caller frees the array with UndoStore_FreeObjects.
HRESULT UndoStore_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects, int32_t* count);
// 1 and the entry marked when an entry has the id and owner, else 0.
BOOL UndoStore_MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner);
// 1 when any entry's found flag is clear.
BOOL UndoStore_HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count);
void UndoStore_FreeObjects(UndoObjectEntry* objects);

// Restores the channels the newest step recorded and removes the step. S_FALSE
// when the newest step holds no channel records (or there is none).
HRESULT UndoBuffer_UndoChannelStep(QZPROJECT* project);
// Channel steps kept in the buffer.
int32_t UndoBuffer_CountChannelSteps(const UndoBuffer* buffer);

// Called by the undo bracket as the outermost step closes: a committed step keeps its records.
void UndoChannel_OnStepClosed(UndoBuffer* buffer, BOOL committed);
void UndoChannel_FreeSteps(UndoBuffer* buffer);
// Whether the open step holds channel records.
BOOL UndoChannel_HasOpenRecords(const UndoBuffer* buffer);
