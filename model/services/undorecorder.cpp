/*
 * Passes the model's undo calls to one global recorder slot and keeps a separate count of undo and
 * redo runs in progress. A step is opened with UndoBegin, filled by the record calls and closed
 * with UndoEnd; these go straight to the recorder, and neither their order nor their arguments are
 * checked here. While no recorder is installed, QuietUndoRecorder answers, so editing code takes
 * the same path with or without undo. The run count does not depend on the recorder.
 */
#include "model/services/undorecorder.h"

#include <atomic>

#include "kernel/base/qzservice.h"

LONG Undo_ProgramState;

namespace {
std::atomic<LONG> g_undoRunsPending{0};
}  // namespace

void Undo_BeginRun() { ++g_undoRunsPending; }
// Takes one off the count but never goes below 0: after a plain decrement to -1, the next begin
// would only reach 0 and its run would not show as pending. When the exchange fails, pending is
// reloaded with the current value and tested again: with 2 pending and another thread finishing
// first, the retry sees 1 and stores 0.
void Undo_FinishRun() {
  LONG pending = g_undoRunsPending.load();
  while (pending > 0 && !g_undoRunsPending.compare_exchange_weak(pending, pending - 1)) {
  }
}
BOOL Undo_RunPending() { return g_undoRunsPending.load() > 0 ? TRUE : FALSE; }

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietUndoRecorder final : IModelUndoRecorder {
  HRESULT CreateBuffer(QZPROJECT*, const UndoSettings*) override { return S_FALSE; }
  HRESULT FreeBuffer(QZPROJECT*) override { return S_FALSE; }
  // S_FALSE is a success code, so callers testing with FAILED carry on with the edit although no
  // step is open.
  HRESULT Begin(QZPROJECT*, int, const wchar_t*) override { return S_FALSE; }
  HRESULT End(QZPROJECT*, BOOL) override { return S_FALSE; }
  HRESULT MarkModified(QZPROJECT*) override { return S_FALSE; }
  HRESULT RecordTrack(QZPROJECT*, QZTRACK*, int, int) override { return S_FALSE; }
  HRESULT RecordEvent(QZPROJECT*, QZEVENT*, int, int) override { return S_FALSE; }
  HRESULT RecordMedia(QZPROJECT*, int, QZMEDIA*) override { return S_FALSE; }
  HRESULT RecordRipplePart(QZPROJECT*, int) override { return S_FALSE; }
  HRESULT RecordMixerChannel(QZPROJECT*, MixerChannel*, int32_t) override { return S_FALSE; }
  HRESULT RecordMixerBus(QZPROJECT*, int32_t, int32_t, int) override { return S_FALSE; }
  HRESULT RecordProjectPart(QZPROJECT*, int, BOOL) override { return S_FALSE; }
  HRESULT RecordMarker(QZPROJECT*, const struct _qzmarker*, int) override { return S_FALSE; }
  HRESULT RecordEventGroups(QZPROJECT*) override { return S_FALSE; }
  HRESULT RecordTimeSelection(QZPROJECT*) override { return S_FALSE; }
  // TRUE because there is no snapshot to compare with: mute and solo count as changed, not as
  // unchanged.
  BOOL MuteSoloDiffers(QZPROJECT*) override { return TRUE; }
  // Writes neither output, so a newly constructed stamp keeps -1 and a new mute and solo state
  // stays uncaptured.
  HRESULT StampRender(const UndoBuffer*, CQzUndoLogicalTimeStamp*, CQzUndoMuteSoloState*) override { return S_FALSE; }
  HRESULT ReadLastStepObjects(UndoBuffer*, int32_t, UndoObjectEntry** objects, int32_t* count) override {
    // Both outputs are set although there is no step, so a caller that overlooks S_FALSE walks an
    // empty list and not uninitialised values.
    if (objects) *objects = nullptr;
    if (count) *count = 0;
    return S_FALSE;
  }
  BOOL MarkObjectFound(UndoObjectEntry*, int32_t, int32_t, int32_t) override { return FALSE; }
  BOOL HasUnmarkedObject(const UndoObjectEntry*, int32_t) override { return FALSE; }
  // Nothing to release, since the quiet ReadLastStepObjects hands out only null.
  void FreeObjects(UndoObjectEntry*) override {}
};

QzService<IModelUndoRecorder, QuietUndoRecorder> g_recorder;
}  // namespace

void ModelServices_SetUndoRecorder(IModelUndoRecorder* service) { g_recorder.Install(service); }
IModelUndoRecorder* ModelServices_GetUndoRecorder() { return g_recorder.Installed(); }

HRESULT UndoBuffer_Create(QZPROJECT* project, const UndoSettings* settings) {
  return g_recorder->CreateBuffer(project, settings);
}

HRESULT UndoBuffer_Free(QZPROJECT* project) { return g_recorder->FreeBuffer(project); }

HRESULT UndoBegin(QZPROJECT* project, int opCode, const wchar_t* stepText) {
  return g_recorder->Begin(project, opCode, stepText);
}

HRESULT UndoEnd(QZPROJECT* project, BOOL rollback) { return g_recorder->End(project, rollback); }

HRESULT UndoMarkModified(QZPROJECT* project) { return g_recorder->MarkModified(project); }

HRESULT UndoRecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value) {
  return g_recorder->RecordTrack(project, track, kind, value);
}

HRESULT UndoRecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value) {
  return g_recorder->RecordEvent(project, event, kind, value);
}

// QuietUndoRecorder has no override for this call. The interface's default body turns it into
// RecordEvent with kUndoKindEvent, drops kind and parts and passes force as the value.
HRESULT UndoRecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force) {
  return g_recorder->RecordEventPanCrop(project, event, kind, parts, force);
}

HRESULT UndoRecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) {
  return g_recorder->RecordMedia(project, kind, media);
}

HRESULT UndoRecordRipplePart(QZPROJECT* project, int kind) { return g_recorder->RecordRipplePart(project, kind); }

HRESULT UndoRecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) {
  return g_recorder->RecordMixerChannel(project, channel, part);
}

HRESULT UndoRecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) {
  return g_recorder->RecordMixerBus(project, channelKind, channelIndex, recordKind);
}

HRESULT UndoRecordProjectPart(QZPROJECT* project, int kind, BOOL force) {
  return g_recorder->RecordProjectPart(project, kind, force);
}

HRESULT UndoRecordMarker(QZPROJECT* project, const _qzmarker* marker, int kind) {
  return g_recorder->RecordMarker(project, marker, kind);
}

HRESULT UndoRecordEventGroups(QZPROJECT* project) { return g_recorder->RecordEventGroups(project); }

HRESULT UndoRecordTimeSelection(QZPROJECT* project) { return g_recorder->RecordTimeSelection(project); }

BOOL UndoBuffer_MuteSoloDiffers(QZPROJECT* project) { return g_recorder->MuteSoloDiffers(project); }

HRESULT UndoBuffer_StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp,
                               CQzUndoMuteSoloState* muteSolo) {
  return g_recorder->StampRender(buffer, stamp, muteSolo);
}

HRESULT UndoBuffer_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects,
                                       int32_t* count) {
  return g_recorder->ReadLastStepObjects(buffer, opCode, objects, count);
}

BOOL UndoObjectList_MarkFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) {
  return g_recorder->MarkObjectFound(objects, count, id, owner);
}

BOOL UndoObjectList_HasUnmarked(const UndoObjectEntry* objects, int32_t count) {
  return g_recorder->HasUnmarkedObject(objects, count);
}

void UndoObjectList_Free(UndoObjectEntry* objects) { g_recorder->FreeObjects(objects); }
