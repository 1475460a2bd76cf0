#include "persistence/undobuffer.h"

#include <new>

#include "model/core/project.h"
#include "persistence/undochannel.h"

UndoSettings g_undoSettings = {100};
LONG Undo_ProgramState;

void CQzUndoMuteSoloState::Clear() {
  delete[] words_;
  words_ = nullptr;
  count_ = 0;
  captured_ = false;
}

bool CQzUndoMuteSoloState::Equals(const CQzUndoMuteSoloState& other) const {
  if (count_ != other.count_) return false;
  for (int i = 0; i < count_; ++i)
    if (words_[i] != other.words_[i]) return false;
  return true;
}

HRESULT CQzUndoMuteSoloState::Assign(const uint32_t* words, int32_t count) {
  if (count < 0 || (count > 0 && !words)) return E_INVALIDARG;
  uint32_t* copy = count ? new (std::nothrow) uint32_t[count] : nullptr;
  if (count && !copy) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < count; ++i) copy[i] = words[i];
  delete[] words_;
  words_ = copy;
  count_ = count;
  captured_ = true;
  return S_OK;
}

HRESULT UndoBuffer_Create(QZPROJECT* project, const UndoSettings* /*settings*/) {
  if (!project) return E_POINTER;
  project->undoBuffer = nullptr;
  auto* buffer = new (std::nothrow) UndoBuffer();
  if (!buffer) return E_OUTOFMEMORY;
  buffer->project = project;
  project->undoBuffer = buffer;
  return S_OK;
}

HRESULT UndoBuffer_Free(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return 0;
  UndoChannel_FreeSteps(project->undoBuffer);
  delete project->undoBuffer;
  project->undoBuffer = nullptr;
  return 0;
}

HRESULT UndoBegin(QZPROJECT* project, int opCode, const wchar_t* /*stepText*/) {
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

HRESULT UndoEnd(QZPROJECT* project, BOOL /*rollback*/) {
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

HRESULT UndoMarkModified(QZPROJECT* project) {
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

HRESULT UndoRecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int /*value*/) {
  if (!track) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordTrack, track, kind);
}

HRESULT UndoRecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int /*value*/) {
  if (!event) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordEvent, event, kind);
}

HRESULT UndoRecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) {
  if (!media) return E_POINTER;
  return UndoBuffer_CountRecord(project, kUndoRecordMedia, media, kind);
}
