#include "persistence/undobuffer.h"

#include <new>

#include "model/core/project.h"
#include "persistence/undochannel.h"

HRESULT UndoStore_Create(QZPROJECT* project, const UndoSettings* /*settings*/) {
  if (!project) return E_POINTER;
  project->undoBuffer = nullptr;
  auto* buffer = new (std::nothrow) UndoBuffer();
  if (!buffer) return E_OUTOFMEMORY;
  buffer->project = project;
  project->undoBuffer = buffer;
  return S_OK;
}

HRESULT UndoStore_Free(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return 0;
  UndoChannel_FreeSteps(project->undoBuffer);
  delete project->undoBuffer;
  project->undoBuffer = nullptr;
  return 0;
}

HRESULT UndoStore_Begin(QZPROJECT* project, int opCode, const wchar_t* /*stepText*/) {
  if (!project || !project->undoBuffer) return E_POINTER;
  if (Undo_ProgramState) return S_FALSE;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth++ == 0) {
    buffer->opCode = opCode;
    buffer->modified = 0;
    buffer->recordCount = 0;
  }
  return S_OK;
}

HRESULT UndoStore_End(QZPROJECT* project, BOOL /*rollback*/) {
  if (!project || !project->undoBuffer) return E_POINTER;
  if (Undo_ProgramState) return S_FALSE;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth <= 0) return E_UNEXPECTED;
  if (buffer->depth == 1) UndoChannel_OnStepClosed(buffer, buffer->modified);
  if (--buffer->depth == 0 && buffer->modified) {
    ++buffer->stepCount;
    buffer->modifiedFlag = 1;
    buffer->autosaveFlag = 1;
    buffer->stamp.Set(buffer->stamp.Value() + 1);
  }
  return S_OK;
}

HRESULT UndoStore_MarkModified(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return E_POINTER;
  if (project->undoBuffer->depth > 0) project->undoBuffer->modified = 1;
  return S_OK;
}

static UndoRecordObserver g_recordObserver;

void UndoBuffer_SetRecordObserver(UndoRecordObserver observer) { g_recordObserver = observer; }

HRESULT UndoBuffer_CountRecord(QZPROJECT* project, int what, const void* object, int kind) {
  if (!project || !project->undoBuffer) return E_POINTER;
  if (Undo_ProgramState) return S_FALSE;
  if (project->undoBuffer->depth <= 0) return E_UNEXPECTED;
  ++project->undoBuffer->recordCount;
  if (g_recordObserver) g_recordObserver(project, what, object, kind);
  return S_OK;
}

HRESULT UndoStore_RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int /*value*/) {
  if (!track) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordTrack, track, kind);
}

HRESULT UndoStore_RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int /*value*/) {
  if (!event) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordEvent, event, kind);
}

HRESULT UndoStore_RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) {
  if (!media) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordMedia, media, kind);
}
