#include "model/services/undorecorder.h"

#include <atomic>

UndoSettings g_undoSettings = {100};
LONG Undo_ProgramState;

namespace {
std::atomic<IModelUndoRecorder*> g_recorder{nullptr};
}  // namespace

void ModelServices_SetUndoRecorder(IModelUndoRecorder* service) { g_recorder.store(service); }
IModelUndoRecorder* ModelServices_GetUndoRecorder() { return g_recorder.load(); }

HRESULT UndoBuffer_Create(QZPROJECT* project, const UndoSettings* settings) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->CreateBuffer(project, settings) : S_FALSE;
}

HRESULT UndoBuffer_Free(QZPROJECT* project) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->FreeBuffer(project) : S_FALSE;
}

HRESULT UndoBegin(QZPROJECT* project, int opCode, const wchar_t* stepText) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->Begin(project, opCode, stepText) : S_FALSE;
}

HRESULT UndoEnd(QZPROJECT* project, BOOL rollback) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->End(project, rollback) : S_FALSE;
}

HRESULT UndoMarkModified(QZPROJECT* project) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->MarkModified(project) : S_FALSE;
}

HRESULT UndoRecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordTrack(project, track, kind, value) : S_FALSE;
}

HRESULT UndoRecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordEvent(project, event, kind, value) : S_FALSE;
}

HRESULT UndoRecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordMedia(project, kind, media) : S_FALSE;
}

HRESULT UndoRecordRipplePart(QZPROJECT* project, int kind) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordRipplePart(project, kind) : S_FALSE;
}

HRESULT UndoRecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordMixerChannel(project, channel, part) : S_FALSE;
}

HRESULT UndoRecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordMixerBus(project, channelKind, channelIndex, recordKind) : S_FALSE;
}

HRESULT UndoRecordProjectPart(QZPROJECT* project, int kind, BOOL force) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordProjectPart(project, kind, force) : S_FALSE;
}

HRESULT UndoRecordMarker(QZPROJECT* project, const _qzmarker* marker, int kind) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordMarker(project, marker, kind) : S_FALSE;
}

HRESULT UndoRecordEventGroups(QZPROJECT* project) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordEventGroups(project) : S_FALSE;
}

HRESULT UndoRecordTimeSelection(QZPROJECT* project) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->RecordTimeSelection(project) : S_FALSE;
}

BOOL UndoBuffer_MuteSoloDiffers(QZPROJECT* project) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->MuteSoloDiffers(project) : TRUE;
}

HRESULT UndoBuffer_StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp,
                               CQzUndoMuteSoloState* muteSolo) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->StampRender(buffer, stamp, muteSolo) : S_FALSE;
}

HRESULT UndoBuffer_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects,
                                       int32_t* count) {
  IModelUndoRecorder* recorder = g_recorder.load();
  if (recorder) return recorder->ReadLastStepObjects(buffer, opCode, objects, count);
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  return S_FALSE;
}

BOOL UndoObjectList_MarkFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->MarkObjectFound(objects, count, id, owner) : FALSE;
}

BOOL UndoObjectList_HasUnmarked(const UndoObjectEntry* objects, int32_t count) {
  IModelUndoRecorder* recorder = g_recorder.load();
  return recorder ? recorder->HasUnmarkedObject(objects, count) : FALSE;
}

void UndoObjectList_Free(UndoObjectEntry* objects) {
  IModelUndoRecorder* recorder = g_recorder.load();
  if (recorder) recorder->FreeObjects(objects);
}
