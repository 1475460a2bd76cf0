#include "persistence/undochannel.h"

#include "model/core/project.h"
#include "persistence/undocommands.h"
#include "persistence/undorecords.h"

HRESULT UndoStore_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects, int32_t* count) {
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  if (!buffer || !objects || !count) return E_POINTER;
  if (!buffer->store) return S_FALSE;
  return UndoBuffer_ReadLastStepObjectsOfTag(buffer->store, opCode, kTagMixerChannel, objects, count);
}

BOOL UndoStore_MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) {
  if (!objects) return FALSE;
  for (int32_t i = 0; i < count; ++i)
    if (objects[i].id == id && objects[i].owner == owner) {
      objects[i].found = 1;
      return TRUE;
    }
  return FALSE;
}

BOOL UndoStore_HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count) {
  if (!objects) return FALSE;
  for (int32_t i = 0; i < count; ++i)
    if (!objects[i].found) return TRUE;
  return FALSE;
}

void UndoStore_FreeObjects(UndoObjectEntry* objects) { delete[] objects; }

HRESULT UndoBuffer_UndoChannelStep(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return E_POINTER;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth > 0) return E_UNEXPECTED;
  UndoStore* store = buffer->store;
  if (!store || store->undo.stepCount <= 0) return S_FALSE;
  UndoObjectEntry* objects = nullptr;
  int32_t count = 0;
  HRESULT hr = UndoBuffer_ReadLastStepObjectsOfTag(store, static_cast<int>(store->undo.header.opCode),
                                                   kTagMixerChannel, &objects, &count);
  UndoStore_FreeObjects(objects);
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  int32_t done = 0;
  hr = Undo_RunSteps(project, kCmdEditUndo, 1, &done);
  return FAILED(hr) ? hr : S_OK;
}
