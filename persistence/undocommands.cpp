#include "persistence/undocommands.h"

#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/qzprintf.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/mixer/channellist.h"
#include "model/core/projectlock.h"
#include "model/mixer/graphrestore.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "persistence/undobuffer.h"
#include "persistence/undochannel.h"
#include "persistence/undoresults.h"

namespace {

constexpr int kHistoryTextMax = 128;
constexpr int kRefreshMask = 2;
constexpr uint32_t kRefreshAfterUndo = 0x8001;
constexpr uint32_t kMaskTrackOrder = 0x8000;
constexpr uint32_t kMaskTrackContent = 0x6;
constexpr uint32_t kMaskTrackFlags = 0x4;
constexpr uint32_t kMaskTrackGraph = 0x800;
constexpr uint32_t kMaskMixerChanges = 0x650;

constexpr wchar_t kTextUndo[] = L"Undo %s";
constexpr wchar_t kTextRedo[] = L"Redo %s";
constexpr wchar_t kTextCannotUndo[] = L"Can't Undo";
constexpr wchar_t kTextCannotRedo[] = L"Can't Redo";
constexpr wchar_t kTextUndoOne[] = L"Undo %d action";
constexpr wchar_t kTextUndoMany[] = L"Undo %d actions";
constexpr wchar_t kTextRedoOne[] = L"Redo %d action";
constexpr wchar_t kTextRedoMany[] = L"Redo %d actions";
constexpr wchar_t kTextClearHistory[] =
    L"This command will clear the Edit History for the project. \n\nFor some projects, clearing a lengthy Edit "
    L"History can free up a significant amount of hard drive space. But  if you do this, you will be unable to "
    L"undo/redo changes you have made. \n\nAre you sure you want to clear the Edit History for the project?";

UndoStepFile* SourceOf(UndoStore* store, UINT command) {
  if (command == kCmdEditUndo || command == kCmdEditUndoAll) return &store->undo;
  if (command == kCmdEditRedo) return &store->redo;
  return nullptr;
}

// What the end of an Undo or Redo brings the rest of the project up to.
void RefreshAfter(QZPROJECT* project, uint32_t mask) {
  // Track graphs a record left pending; event graphs are rebuilt by the
  // event records themselves, track by track.
  if (mask & kMaskTrackGraph) Project_RestoreGraphsAfterUndo(project);
  if (mask & kMaskTrackOrder) Project_UpdateCompositingHierarchy(project);
  if (mask & kMaskTrackContent) {
    Project_RenumberTracks(project);
    Project_SetChanged(project, QZCHANGE_LENGTH | QZCHANGE_VIDEO_FORMAT);
  }
  if (mask & kMaskTrackFlags) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS | QZCHANGE_NAMES);
  // Bus records wait with the project's pending bus records until here.
  if ((mask & kMaskMixerChanges) && project->audioProps) Project_ApplyLoadedMixerState(project);
  RefreshFlags_Or(kRefreshMask, kRefreshAfterUndo);
}

void Copy(const std::wstring& text, wchar_t* buffer, int32_t size) {
  wcsncpy(buffer, text.c_str(), static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
}

}  // namespace

namespace {

// One Undo or Redo of up to `count` steps: the transfers, then the refresh.
struct UndoRun {
  QZPROJECT* project;
  UndoStepFile* source;
  UndoStepFile* destination;
  int32_t count;
  int32_t done;
  uint32_t mask;
};

HRESULT PrepareRun(QZPROJECT* project, UINT command, int32_t count, UndoRun* run) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  UndoStepFile* source = SourceOf(store, command);
  if (!source || command == kCmdEditUndoAll || count < 0) return E_INVALIDARG;
  if (project->undoBuffer->depth > 0) return E_FAIL;  // not inside an edit
  *run = UndoRun{project, source, source == &store->undo ? &store->redo : &store->undo, count, 0, 0};
  return S_OK;
}

// The transfers; on the job's worker the project is the worker's meanwhile.
HRESULT TransferSteps(UndoRun* run) {
  UndoStore* store = UndoBuffer_Store(run->project);
  const DWORD owner = Project_SetOwnerThread(run->project, GetCurrentThreadId());
  store->recordingAtJobStart = TransportClient_IsRecording();
  HRESULT hr = S_OK;
  for (; run->done < run->count && run->source->stepCount > 0; ++run->done) {
    uint32_t stepMask = 0;
    hr = UndoBuffer_TransferTopStep(store, run->source, run->destination, &stepMask);
    run->mask |= stepMask;
    if (hr != S_OK) break;
  }
  store->recordingAtJobStart = FALSE;
  Project_SetOwnerThread(run->project, owner);
  return hr;
}

// On the GUI thread: brings the project up to what the steps touched.
HRESULT FinishRun(const UndoRun& run, HRESULT hr) {
  RefreshAfter(run.project, run.mask);
  if (FAILED(hr) && hr != QZ_E_CANCELLED) UndoBuffer_ClearHistory(run.project);
  return hr;
}

HRESULT UndoJobWork(void* context) { return TransferSteps(static_cast<UndoRun*>(context)); }

void UndoJobDone(void* context, HRESULT result) {
  auto* run = static_cast<UndoRun*>(context);
  FinishRun(*run, result);
  delete run;
}

// Queues the run on the job manager; runs it here without a job service or
// a running worker.
HRESULT QueueRun(QZPROJECT* project, UINT command, int32_t count) {
  auto* run = new (std::nothrow) UndoRun{};
  if (!run) return E_OUTOFMEMORY;
  HRESULT hr = PrepareRun(project, command, count, run);
  if (SUCCEEDED(hr)) {
    hr = JobManager_QueueModal(&UndoJobWork, &UndoJobDone, run);
    if (hr == S_OK) return S_OK;  // the job owns the run now
    hr = FinishRun(*run, TransferSteps(run));
  }
  delete run;
  return hr;
}

}  // namespace

HRESULT Undo_RunSteps(QZPROJECT* project, UINT command, int32_t count, int32_t* done) {
  if (done) *done = 0;
  UndoRun run{};
  HRESULT hr = PrepareRun(project, command, count, &run);
  if (FAILED(hr)) return hr;
  hr = FinishRun(run, TransferSteps(&run));
  if (done) *done = run.done;
  return hr;
}

HRESULT Undo_OnCommand(QZPROJECT* project, UINT command, int code, UndoAskUser ask) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  switch (command) {
    case kCmdEditUndo:
    case kCmdEditRedo:
      if (SourceOf(store, command)->stepCount <= 0) return S_FALSE;
      return QueueRun(project, command, code > 0 ? code : 1);
    case kCmdEditUndoAll:
      if (store->undo.stepCount <= 0) return S_FALSE;
      return QueueRun(project, kCmdEditUndo, store->undo.stepCount);
    case kCmdEditClearHistory: return Undo_ClearEditHistory(project, ask);
    default: return E_INVALIDARG;
  }
}

HRESULT Undo_ClearEditHistory(QZPROJECT* project, UndoAskUser ask) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  if (UndoBuffer_GetTotalStepCount(store) == 0) return S_FALSE;
  if (ask && !ask(kTextClearHistory)) return S_FALSE;
  return UndoBuffer_ClearHistory(project);
}

int32_t Undo_GetStepCount(QZPROJECT* project, UINT command) {
  UndoStore* store = UndoBuffer_Store(project);
  UndoStepFile* file = store ? SourceOf(store, command) : nullptr;
  return file ? file->stepCount : 0;
}

HRESULT Undo_GetHistoryText(QZPROJECT* project, UINT command, int32_t index, wchar_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  UndoStepFile* file = SourceOf(store, command);
  if (!file || command == kCmdEditUndoAll) return E_INVALIDARG;
  wchar_t text[kHistoryTextMax];
  HRESULT hr = UndoBuffer_ReadStepText(file, index, text, kHistoryTextMax);
  if (SUCCEEDED(hr)) Copy(text, buffer, size);
  return hr;
}

HRESULT Undo_GetHistorySelectionText(UINT command, int32_t count, wchar_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  if (count < 1 || (command != kCmdEditUndo && command != kCmdEditRedo)) return E_INVALIDARG;
  const bool undo = command == kCmdEditUndo;
  const wchar_t* format = count == 1 ? (undo ? kTextUndoOne : kTextRedoOne) : (undo ? kTextUndoMany : kTextRedoMany);
  Copy(QzFormat(format, count), buffer, size);
  return S_OK;
}

HRESULT Undo_GetMenuItem(QZPROJECT* project, UINT command, wchar_t* buffer, int32_t size, BOOL* enabled) {
  if (enabled) *enabled = FALSE;
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  if (buffer && size > 0) buffer[0] = 0;
  switch (command) {
    case kCmdEditUndoAll:
      if (enabled) *enabled = store->undo.stepCount > 0;
      return S_OK;
    case kCmdEditClearHistory:
      if (enabled) *enabled = UndoBuffer_GetTotalStepCount(store) > 0;
      return S_OK;
    case kCmdEditUndo:
    case kCmdEditRedo: break;
    default: return E_INVALIDARG;
  }
  if (!buffer || size <= 0) return E_POINTER;
  const bool undo = command == kCmdEditUndo;
  UndoStepFile* file = SourceOf(store, command);
  if (file->stepCount <= 0) {
    Copy(undo ? kTextCannotUndo : kTextCannotRedo, buffer, size);
    return S_OK;
  }
  wchar_t text[kHistoryTextMax];
  HRESULT hr = UndoBuffer_ReadStepText(file, 0, text, kHistoryTextMax);
  if (FAILED(hr)) return hr;
  Copy(QzFormat(undo ? kTextUndo : kTextRedo, text), buffer, size);
  if (enabled) *enabled = TRUE;
  return S_OK;
}
