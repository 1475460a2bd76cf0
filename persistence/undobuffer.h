// The per-project undo and redo store: two temporary step files, the staging
// stream and scratch block that records pass through, the per-step key lists
// that keep each object recorded once per step, and the step operations:
// begin, add a record, end, drop, roll back, and transfer the newest step
// from one file to the other (Undo and Redo).
#pragma once

#include <windows.h>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "model/services/undorecorder.h"
#include "persistence/undostepfile.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;
class IQzMemoryBufferStream;

// Key lists of the open step, one per object family.
enum UndoKeyFamily : int {
  kUndoKeysTrack,
  kUndoKeysEvent,
  kUndoKeysBus,
  kUndoKeysMixerFx,
  kUndoKeysTrackFx,
  kUndoKeysFxChain,
  kUndoKeysProjectPart,
  kUndoKeysMarkerList,
  kUndoKeyFamilies
};

// Program-wide bits of Undo_ProgramState: any of them turns the recorders off.
enum : LONG {
  kUndoStateJobRunning = 0x1000,   // an Undo or Redo runs
  kUndoStateRollingBack = 0x2000,  // a step is rolled back
  kUndoStateOff = 0x80000,         // a bulk operation turned undo off
};

struct UndoStore {
  UndoStepFile undo;
  UndoStepFile redo;
  IQzMemoryBufferStream* staging;
  HGLOBAL scratch;  // compressed bytes; only grows
  SIZE_T scratchSize;
  QZPROJECT* project;
  BOOL stepModified;
  std::vector<uint64_t> keys[kUndoKeyFamilies];
  BOOL allBusesRecorded, mediaPoolRecorded, otherListsRecorded, eventGroupsRecorded;
  int32_t changesSinceSave;
  BOOL changed;
  int32_t stepCounter;
  int32_t counterAtClear;
  int32_t newestOpCode;
  BOOL recordingAtJobStart;
  uint32_t lastMask;  // change mask of the last transfer or rollback
  // Steps (by number) that give back a project with a track's events out of
  // start order: any other step that leaves them so is damaged. Held here,
  // not in the files, so that damage to a file cannot change it.
  std::unordered_set<uint32_t> stepsOutOfStartOrder;
  // An Undo or Redo restored the whole mixer, which is applied at the job's
  // end: parts of channels it brings back wait here until then ("mxch"
  // records: keys 1 to 3 and the stored bytes).
  BOOL wholeMixerRestored = FALSE;
  struct DeferredChannelPart {
    uint32_t key[3];
    std::vector<uint8_t> bytes;
  };
  std::vector<DeferredChannelPart> deferredChannelParts;
};

// The folder new undo files go to (the temporary-files folder); null or
// empty: the system's temporary folder. The text is copied.
void UndoFiles_SetFolder(const wchar_t* folder);
// The folder in use, with no trailing backslash guaranteed.
const wchar_t* UndoFiles_GetFolder();
// Deletes the undo and redo files a crashed run left in the folder (those of
// a running instance are open without sharing and stay). Called at start-up
// when no other instance runs.
HRESULT UndoBuffer_DeleteStaleFiles(const wchar_t* folder);

UndoStore* UndoBuffer_Store(QZPROJECT* project);

// Life cycle (through the model's recorder: UndoBuffer_Create and _Free).
HRESULT UndoStore_Create(QZPROJECT* project, const UndoSettings* settings);
HRESULT UndoStore_Free(QZPROJECT* project);
// Empties both files, forgets the changes since save and the per-step lists.
HRESULT UndoBuffer_ClearHistory(QZPROJECT* project);

// Step operations on the undo file.
HRESULT UndoBuffer_BeginStep(UndoStore* store, int opCode, int stepNumber, const wchar_t* text, BOOL compact);
// Serialises the object the template names into the open step.
HRESULT UndoBuffer_AddRecord(UndoStore* store, const UndoItemHeader& item);
HRESULT UndoBuffer_EndStep(UndoStore* store);
HRESULT UndoBuffer_DropTopStep(UndoStore* store);
// Applies the newest undo step in reverse and removes it; the redo file is untouched.
HRESULT UndoBuffer_RollbackTopStep(UndoStore* store);
// Undo (undo file to redo file) or Redo (the other way) of the newest step.
// S_FALSE when the source is empty; QZ_S_UNDOHELD when a hold must be
// resolved first; `mask` gets the change mask of the records.
HRESULT UndoBuffer_TransferTopStep(UndoStore* store, UndoStepFile* source, UndoStepFile* destination,
                                   uint32_t* mask);
void UndoBuffer_ResetStepKeys(UndoStore* store);

// Queries.
int32_t UndoBuffer_GetStepCount(const UndoStepFile* file);
int32_t UndoBuffer_GetTotalStepCount(const UndoStore* store);
HRESULT UndoBuffer_GetLastOpCode(const UndoStore* store, int* opCode);
HRESULT UndoBuffer_ReadStepText(UndoStepFile* file, int32_t index, wchar_t* buffer, int32_t size);
// The newest undo step's records as {key 1, key 2, not found}, when a new
// edit of the code may join it; no entries otherwise. ForOp: only the same code.
HRESULT UndoBuffer_ReadLastStepObjects(UndoStore* store, int opCode, UndoObjectEntry** objects, int32_t* count);
HRESULT UndoBuffer_ReadLastStepObjectsForOp(UndoStore* store, int opCode, UndoObjectEntry** objects,
                                            int32_t* count);
// The same for the newest step's records of one tag, when its code is `opCode`.
HRESULT UndoBuffer_ReadLastStepObjectsOfTag(UndoStore* store, int opCode, uint32_t tag, UndoObjectEntry** objects,
                                            int32_t* count);
// 0 with the keys of the newest undo step's "edtc" record; 1 when there is none.
int UndoBuffer_FindEditCursorRecord(UndoStore* store, uint32_t keys12[2], uint32_t* key3, uint32_t* key4);
// The stamp of the present history state.
HRESULT UndoBuffer_CaptureTimeStamp(UndoStore* store, CQzUndoLogicalTimeStamp* stamp);

// The model's provisional entry points, now served by this buffer.
HRESULT UndoStore_Begin(QZPROJECT* project, int opCode, const wchar_t* stepText);
HRESULT UndoStore_End(QZPROJECT* project, BOOL rollback);
HRESULT UndoStore_MarkModified(QZPROJECT* project);
HRESULT UndoStore_RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value);
HRESULT UndoStore_RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value);
// Record "evpc": keys the event's track index, its index, the parts and the
// low word of its identity.
HRESULT UndoStore_RecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force);
HRESULT UndoStore_RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media);
HRESULT UndoStore_RecordRipplePart(QZPROJECT* project, int kind);
HRESULT UndoStore_RecordMarker(QZPROJECT* project, const struct _qzmarker* marker, int kind);
HRESULT UndoStore_RecordEventGroups(QZPROJECT* project);
// A time-selection record in the open step: tag alone, restoring nothing.
HRESULT UndoStore_RecordTimeSelection(QZPROJECT* project);

// What a record call names, for the record observer.
enum UndoRecordWhat : int {
  kUndoRecordTrack = 1,
  kUndoRecordEvent,
  kUndoRecordMedia,
  kUndoRecordProjectPart,
  kUndoRecordMarker = 6,  // 5 is the mixer bus (persistence/undomixerbus.h)
  kUndoRecordEventGroups,
};
// Hears every record call taken into an open step (tests).
struct IUndoRecordObserver {
  virtual void OnRecord(QZPROJECT* project, int what, const void* object, int kind) = 0;

 protected:
  ~IUndoRecordObserver() = default;
};
// Installs the observer (null takes it back) and returns the one it replaces;
// without one nobody hears.
IUndoRecordObserver* UndoBuffer_InstallRecordObserver(IUndoRecordObserver* observer);
// Counts a record call of the open step and tells the observer; S_FALSE while
// undo is off, E_UNEXPECTED without an open step.
HRESULT UndoBuffer_CountRecord(QZPROJECT* project, int what, const void* object, int kind);

// Takes a new mute and solo snapshot of the project's tracks.
HRESULT Project_CaptureMuteSoloState(QZPROJECT* project);
// Nonzero when the snapshot differs from the tracks' mute and solo bits, or when there is none.
BOOL UndoStore_MuteSoloDiffers(QZPROJECT* project);
// Stores the buffer's current logical time stamp in the record.
HRESULT UndoStore_StampRender(UndoBuffer* buffer, CQzUndoLogicalTimeStamp* record);
