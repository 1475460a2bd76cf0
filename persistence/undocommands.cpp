#include "persistence/undocommands.h"

#include <new>

#include "model/services/prerenderedfiles.h"
#include <string>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/videocache.h"
#include "persistence/undobuffer.h"
#include "persistence/undochannel.h"
#include "persistence/undojobgui.h"
#include "persistence/undoresults.h"

namespace {

constexpr int kHistoryTextMax = 128;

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

void UndoCommandsCopy(const std::wstring& text, wchar_t* buffer, int32_t size) {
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
  BOOL held;  // the job's transfers stopped at a hold
  UndoJobGuiState gui;
};

HRESULT PrepareRun(QZPROJECT* project, UINT command, int32_t count, UndoRun* run) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  UndoStepFile* source = SourceOf(store, command);
  if (!source || command == kCmdEditUndoAll || count < 0) return E_INVALIDARG;
  if (project->undoBuffer->depth > 0) return E_FAIL;  // not inside an edit
  *run = UndoRun{project, source, source == &store->undo ? &store->redo : &store->undo, count, 0, 0, FALSE, {}};
  UndoJobGui_Begin(project, &run->gui);
  Undo_BeginRun();  // until FinishRun: the windows that let go of their targets wait for it
  return S_OK;
}

// The transfers; on the job's worker the project is the worker's meanwhile.
// QZ_S_UNDOHELD when a step waits for the GUI side to resolve a hold.
HRESULT TransferSteps(UndoRun* run) {
  UndoStore* store = UndoBuffer_Store(run->project);
  const DWORD owner = Project_SetOwnerThread(run->project, GetCurrentThreadId());
  // The video cache reads no event while the steps change them.
  VideoCache_Pause();
  store->recordingAtJobStart = TransportClient_IsRecording();
  HRESULT hr = S_OK;
  for (; run->done < run->count && run->source->stepCount > 0; ++run->done) {
    uint32_t stepMask = 0;
    hr = UndoBuffer_TransferTopStep(store, run->source, run->destination, &stepMask);
    if (hr == QZ_S_UNDOHELD) break;  // the step stays; its mask comes when it is done
    run->mask |= stepMask;
    if (hr != S_OK) break;
  }
  store->recordingAtJobStart = FALSE;
  VideoCache_Resume();
  Project_SetOwnerThread(run->project, owner);
  return hr == S_FALSE ? S_OK : hr;
}

// On the GUI thread: brings the project up to what the steps touched.
HRESULT FinishRun(UndoRun* run, HRESULT hr) {
  // Segments the steps made stale may show the timeline again, and the other way round.
  PrerenderedVideo_Invalidate(run->project, nullptr, kPrerenderedCheckFiles);
  // A step undone or redone changed the project after its last save: closing it asks to save.
  if (run->done > 0) Project_MarkModifiedWithoutUndo(run->project);
  hr = UndoJobGui_Finish(run->project, run->source, run->mask, hr, &run->gui);
  Undo_FinishRun();  // the refresh it asked for takes the windows' targets up again
  return hr;
}

// Here and now: the transfers, each hold resolved in turn, then the refresh.
HRESULT RunHere(UndoRun* run) {
  HRESULT hr = TransferSteps(run);
  while (hr == QZ_S_UNDOHELD) {
    hr = UndoJobGui_ResolveHold(run->project, run->source, &run->gui);
    if (hr == S_OK) hr = TransferSteps(run);
  }
  return FinishRun(run, hr);
}

// A hold ends the worker's part with success, so that the job manager shows
// no box for it; the GUI side then resolves it and queues the rest.
HRESULT UndoJobWork(void* context) {
  auto* run = static_cast<UndoRun*>(context);
  const HRESULT hr = TransferSteps(run);
  run->held = hr == QZ_S_UNDOHELD;
  return run->held ? S_OK : hr;
}

void UndoJobDone(void* context, HRESULT result) {
  auto* run = static_cast<UndoRun*>(context);
  if (run->held && SUCCEEDED(result)) {
    run->held = FALSE;
    result = UndoJobGui_ResolveHold(run->project, run->source, &run->gui);
    if (result == S_OK) {
      const HRESULT queued = JobManager_QueueModal(&UndoJobWork, &UndoJobDone, run);
      if (queued == S_OK) return;  // the job owns the run again
      if (queued == S_FALSE) {     // no job service any more: the rest runs here
        result = RunHere(run);
        if (FAILED(result) && result != QZ_E_CANCELLED) QzErrorHandler_SetLastError(result);
        delete run;
        return;
      }
      result = queued;
    }
    // The job itself succeeded: its box shows the GUI side's failure.
    if (FAILED(result) && result != QZ_E_CANCELLED) QzErrorHandler_SetLastError(result);
  }
  FinishRun(run, result);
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
    hr = RunHere(run);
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
  hr = RunHere(&run);
  if (done) *done = run.done;
  return hr;
}

HRESULT Undo_OnCommand(QZPROJECT* project, UINT command, int code, UndoAskUser ask) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  // A change a tool window still holds is the newest step before the history is looked at.
  if (command == kCmdEditUndo || command == kCmdEditRedo || command == kCmdEditUndoAll)
    UndoJobWindows_CommitPendingEdits();
  switch (command) {
    case kCmdEditUndo:
    case kCmdEditRedo:
      if (SourceOf(store, command)->stepCount <= 0) return S_FALSE;
      UndoJobWindows_ReleaseTargets();
      return QueueRun(project, command, code > 0 ? code : 1);
    case kCmdEditUndoAll:
      if (store->undo.stepCount <= 0) return S_FALSE;
      UndoJobWindows_ReleaseTargets();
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
  if (SUCCEEDED(hr)) UndoCommandsCopy(text, buffer, size);
  return hr;
}

HRESULT Undo_GetHistorySelectionText(UINT command, int32_t count, wchar_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  if (count < 1 || (command != kCmdEditUndo && command != kCmdEditRedo)) return E_INVALIDARG;
  const bool undo = command == kCmdEditUndo;
  const wchar_t* format = count == 1 ? (undo ? kTextUndoOne : kTextRedoOne) : (undo ? kTextUndoMany : kTextRedoMany);
  UndoCommandsCopy(QzFormat(format, count), buffer, size);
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
    UndoCommandsCopy(undo ? kTextCannotUndo : kTextCannotRedo, buffer, size);
    return S_OK;
  }
  wchar_t text[kHistoryTextMax];
  HRESULT hr = UndoBuffer_ReadStepText(file, 0, text, kHistoryTextMax);
  if (FAILED(hr)) return hr;
  UndoCommandsCopy(QzFormat(undo ? kTextUndo : kTextRedo, text), buffer, size);
  if (enabled) *enabled = TRUE;
  return S_OK;
}
