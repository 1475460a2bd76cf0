// What the model asks of the undo buffer: opening and closing undo steps,
// recording the prior state of what an edit changes, and the render stamp of
// the undo history. The undo buffer implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/undorecordkinds.h"
#include "model/services/undostate.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;
class MixerChannel;

// The undo settings handed to new stores (the preference is
// g_modelSettings.undo, model/core/modelsettings.h).
struct UndoSettings {
  int32_t maxSteps;
};

// Program-wide undo state: set while an undo or redo is carried out.
extern LONG Undo_ProgramState;

// Undo and redo runs begun on the GUI thread and not yet finished there:
// queued as a job, waiting for a hold, or putting their steps back on the
// job's worker. A window that let go of what it shows for the run takes it up
// again only once none is pending (what it showed may be changed or freed on
// the worker until then). The undo commands begin and finish the runs.
void Undo_BeginRun();
void Undo_FinishRun();
BOOL Undo_RunPending();

// The per-project store the project holds; the undo buffer fills it and keeps
// its files and per-step lists behind `store`.
struct UndoBuffer {
  QZPROJECT* project;
  int32_t depth;          // nesting of UndoBegin
  int32_t opCode;         // op code of the open step
  int32_t modified;       // the open step changed the project
  int32_t recordCount;    // records of the open step
  int32_t stepCount;      // committed steps
  int32_t modifiedFlag;   // set with every recorded change, cleared on save
  int32_t autosaveFlag;   // set with every change since the last automatic save
  CQzUndoLogicalTimeStamp stamp;
  struct UndoStore* store;                // the undo buffer's files and step state
};

// Record parts of a mixer channel.
enum : int32_t {
  kUndoChannelSurroundPan = 33,
  kUndoChannelFxChain = 40,
  kUndoChannelLevelPan = 42,
  kUndoChannelSends = 43,
};

// One object of a step (12 bytes): the channel index, its kind, and the found flag.
struct UndoObjectEntry {
  int32_t id;
  int32_t owner;
  int32_t found;
};
static_assert(sizeof(UndoObjectEntry) == 12, "undo object entry is 12 bytes");

struct IModelUndoRecorder {
  virtual HRESULT CreateBuffer(QZPROJECT* project, const UndoSettings* settings) = 0;
  virtual HRESULT FreeBuffer(QZPROJECT* project) = 0;
  virtual HRESULT Begin(QZPROJECT* project, int opCode, const wchar_t* stepText) = 0;
  virtual HRESULT End(QZPROJECT* project, BOOL rollback) = 0;
  virtual HRESULT MarkModified(QZPROJECT* project) = 0;
  virtual HRESULT RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value) = 0;
  virtual HRESULT RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value) = 0;
  // The parts (a mask of the pan/crop stored form's parts, -1 all) of the
  // event's pan/crop record, once per step and parts unless forced. A
  // recorder that keeps no such record takes the whole event.
  virtual HRESULT RecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force) {
    (void)kind, (void)parts;
    return RecordEvent(project, event, kUndoKindEvent, force);
  }
  virtual HRESULT RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) = 0;
  virtual HRESULT RecordRipplePart(QZPROJECT* project, int kind) = 0;
  virtual HRESULT RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) = 0;
  virtual HRESULT RecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) = 0;
  virtual HRESULT RecordProjectPart(QZPROJECT* project, int kind, BOOL force) = 0;
  virtual HRESULT RecordMarker(QZPROJECT* project, const struct _qzmarker* marker, int kind) = 0;
  virtual HRESULT RecordEventGroups(QZPROJECT* project) = 0;
  virtual HRESULT RecordTimeSelection(QZPROJECT* project) = 0;
  virtual BOOL MuteSoloDiffers(QZPROJECT* project) = 0;
  virtual HRESULT StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp,
                              CQzUndoMuteSoloState* muteSolo) = 0;
  virtual HRESULT ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects,
                                      int32_t* count) = 0;
  virtual BOOL MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) = 0;
  virtual BOOL HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count) = 0;
  virtual void FreeObjects(UndoObjectEntry* objects) = 0;

 protected:
  ~IModelUndoRecorder() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each: the project has no undo
// buffer and nothing is recorded.
void ModelServices_SetUndoRecorder(IModelUndoRecorder* service);
IModelUndoRecorder* ModelServices_GetUndoRecorder();

// S_FALSE without a recorder (the project's undoBuffer stays null).
HRESULT UndoBuffer_Create(QZPROJECT* project, const UndoSettings* settings);
// S_FALSE without a recorder.
HRESULT UndoBuffer_Free(QZPROJECT* project);
// Opens an undo step; nested calls count depth. 1 while undo is disabled.
// S_FALSE without a recorder (no step opened).
HRESULT UndoBegin(QZPROJECT* project, int opCode, const wchar_t* stepText);
// Closes one level; the outermost commits a modified step or rolls it back.
// S_FALSE without a recorder.
HRESULT UndoEnd(QZPROJECT* project, BOOL rollback);
// The record calls below are S_FALSE without a recorder.
HRESULT UndoMarkModified(QZPROJECT* project);
HRESULT UndoRecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value);
HRESULT UndoRecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value);
HRESULT UndoRecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force);
HRESULT UndoRecordMedia(QZPROJECT* project, int kind, QZMEDIA* media);
// Records the project's post-edit ripple record (kind 29) into the open step.
HRESULT UndoRecordRipplePart(QZPROJECT* project, int kind);
// Records the channel's state of the part into the open step.
HRESULT UndoRecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part);
// Records the channel part (record kind) of the channel into the open step.
HRESULT UndoRecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind);
// Records a part of the project (kind 25: the mixer part) into the open step.
HRESULT UndoRecordProjectPart(QZPROJECT* project, int kind, BOOL force);
// Records a marker list (kinds 3, 5, 7: markers, command markers, keyframe
// markers) or one marker of it (kinds 4, 6, 8; the marker is found in its list).
HRESULT UndoRecordMarker(QZPROJECT* project, const struct _qzmarker* marker, int kind);
// Records every event group, once per step.
HRESULT UndoRecordEventGroups(QZPROJECT* project);
// Marks the open step with a time-selection record (tag "tsel"); S_FALSE
// while undo is off.
HRESULT UndoRecordTimeSelection(QZPROJECT* project);
// Nonzero when the snapshot differs from the tracks' mute and solo bits, or
// when there is none; TRUE without a recorder.
BOOL UndoBuffer_MuteSoloDiffers(QZPROJECT* project);
// Stores the buffer's current stamp and captures the mute and solo flags of the
// buffer's project's tracks. S_FALSE without a recorder (both stay unchanged).
HRESULT UndoBuffer_StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp,
                               CQzUndoMuteSoloState* muteSolo);
// The objects of the newest step when it has the op code and may be merged with
// a new step of it; otherwise count 0 and null (always so without a recorder,
// S_FALSE). The caller frees the array with UndoObjectList_Free.
HRESULT UndoBuffer_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects,
                                       int32_t* count);
// 1 and the entry marked when an entry has the id and owner, else 0 (0 without a recorder).
BOOL UndoObjectList_MarkFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner);
// 1 when any entry's found flag is clear (0 without a recorder).
BOOL UndoObjectList_HasUnmarked(const UndoObjectEntry* objects, int32_t count);
// Nothing without a recorder.
void UndoObjectList_Free(UndoObjectEntry* objects);
