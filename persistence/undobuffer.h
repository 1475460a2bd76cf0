// The per-project undo and redo store and the undo step bracket: the undo
// buffer's side of the model's undo recorder (the store record itself is the
// model's UndoBuffer).
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/undorecorder.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;

HRESULT UndoStore_Create(QZPROJECT* project, const UndoSettings* settings);
HRESULT UndoStore_Free(QZPROJECT* project);

// Opens an undo step; nested calls count depth. 1 while undo is disabled.
HRESULT UndoStore_Begin(QZPROJECT* project, int opCode, const wchar_t* stepText);
// Closes one level; the outermost commits a modified step or rolls it back.
HRESULT UndoStore_End(QZPROJECT* project, BOOL rollback);
HRESULT UndoStore_MarkModified(QZPROJECT* project);
HRESULT UndoStore_RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value);
HRESULT UndoStore_RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value);
HRESULT UndoStore_RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media);

// What a record call names, for the record observer.
enum UndoRecordWhat : int { kUndoRecordTrack = 1, kUndoRecordEvent, kUndoRecordMedia, kUndoRecordProjectPart };
// Test seam: called with every record taken into an open step; null: none.
typedef void (*UndoRecordObserver)(QZPROJECT* project, int what, const void* object, int kind);
void UndoBuffer_SetRecordObserver(UndoRecordObserver observer);
// Counts a record of the open step and tells the observer; 1 while undo is
// disabled, E_UNEXPECTED without an open step.
HRESULT UndoBuffer_CountRecord(QZPROJECT* project, int what, const void* object, int kind);
// Records the project's post-edit ripple record (kind 29, tag "prpl") into the
// open step; other kinds E_FAIL; 1 while undo is disabled.
HRESULT UndoStore_RecordRipplePart(QZPROJECT* project, int kind);

// Takes a new mute and solo snapshot of the project's tracks.
HRESULT Project_CaptureMuteSoloState(QZPROJECT* project);
// Nonzero when the snapshot differs from the tracks' mute and solo bits, or when there is none.
BOOL UndoStore_MuteSoloDiffers(QZPROJECT* project);
// Stores the buffer's current logical time stamp in the record.
HRESULT UndoStore_StampRender(UndoBuffer* buffer, CQzUndoLogicalTimeStamp* record);
