#include "controlsurface/functions/functionlist.h"

#include <objbase.h>

#include <cwchar>
#include <new>
#include <vector>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/functions/functionhandlers.h"
#include "controlsurface/functions/functiontable.h"
#include "framework/appprefs.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

// Whether the caller is the thread of the frame's windows (without a frame
// there is no other thread to go to).
bool OnFrameThread(HWND frame) { return !frame || GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId(); }

// A CoTaskMemAlloc copy of the text; null when not asked for or out of memory.
wchar_t* CopyName(const wchar_t* text, uint32_t request, HRESULT* hr) {
  if (!(request & kControlRequestName) || !text) return nullptr;
  const size_t chars = wcslen(text) + 1;
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(chars * sizeof(wchar_t)));
  if (!copy) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  wmemcpy(copy, text, chars);
  return copy;
}

HRESULT FillGroup(int32_t index, void* info, uint32_t request) {
  const ControlFunctionGroup& g = kControlFunctionGroups[index - 1];
  auto* out = static_cast<ControlGroupInfo*>(info);
  HRESULT hr = S_OK;
  out->groupId = g.groupId;
  out->argumentFlag = g.argumentFlag;
  out->rowCount = g.rowCount;
  out->name = CopyName(g.name, request, &hr);
  return hr;
}

HRESULT FillRow(const ControlFunctionRow& row, void* info, uint32_t request) {
  auto* out = static_cast<ControlFunctionInfo*>(info);
  HRESULT hr = S_OK;
  out->number = row.number;
  out->reserved = 0;
  out->name = CopyName(row.name, request, &hr);
  return hr;
}

// The functions waiting for the program's thread, in call order. The frame is
// asked once per batch, so a driver's burst never fills the frame's queue.
SRWLOCK g_queueLock = SRWLOCK_INIT;
std::vector<QueuedControlFunction*>* g_queue = nullptr;

bool Enqueue(HWND frame, QueuedControlFunction* call) {
  AcquireSRWLockExclusive(&g_queueLock);
  bool ok = true, first = false;
  if (!g_queue) {
    g_queue = new (std::nothrow) std::vector<QueuedControlFunction*>;
    first = g_queue != nullptr;
  }
  if (!g_queue) ok = false;
  else {
    try {
      g_queue->push_back(call);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok && first && !PostMessageW(frame, kSurfaceFrameMessage, kSurfaceFrameRunFunction, 0)) {
    g_queue->pop_back();  // nobody will ask for the batch: take the call back
    delete g_queue;
    g_queue = nullptr;
    ok = false;
  }
  ReleaseSRWLockExclusive(&g_queueLock);
  return ok;
}

bool ValidGroup(int32_t index) { return index >= 1 && index <= kControlFunctionGroupCount; }

HWND TargetOf(ControlTarget target, HWND frame) {
  switch (target) {
    case kTargetFrame: return frame;
    case kTargetTimeline: return MainTimeline_Current ? MainTimeline_Window(MainTimeline_Current) : nullptr;
    default: return nullptr;  // the preview's commands are queued for the frame's thread (below)
  }
}

}  // namespace

HRESULT CMPCtrlFunctionList::Create(HWND frame, CMPCtrlFunctionList** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CMPCtrlFunctionList;
  if (!*out) return E_OUTOFMEMORY;
  (*out)->frame_.store(frame);
  (*out)->AddRef();
  return S_OK;
}

STDMETHODIMP CMPCtrlFunctionList::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMPControlFunctionList)) return E_NOINTERFACE;
  *out = static_cast<IMPControlFunctionList*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CMPCtrlFunctionList::AddRef() { return static_cast<ULONG>(++refs_); }

STDMETHODIMP_(ULONG) CMPCtrlFunctionList::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CMPCtrlFunctionList::GetFirst(ControlFunctionId* id, int kind, void* info, int32_t* next,
                                           uint32_t request) {
  if (kind != kControlKindGroup && kind != kControlKindFunction) return E_FAIL;
  if (!id || !info || !next) return E_POINTER;
  if (kind == kControlKindGroup) {
    id->group = 1;
    *next = 2;
    return FillGroup(1, info, request);
  }
  if (!ValidGroup(id->group)) return kSurfaceUnknownObject;
  id->row = 0;
  *next = 0;
  const ControlFunctionGroup& g = kControlFunctionGroups[id->group - 1];
  if (g.rowCount == 0) return S_OK;
  id->row = 1;
  if (g.rowCount > 1) *next = 2;
  return FillRow(g.rows[0], info, request);
}

STDMETHODIMP CMPCtrlFunctionList::GetNext(ControlFunctionId* id, int kind, void* info, int32_t* cursor,
                                          uint32_t request) {
  if (kind != kControlKindGroup && kind != kControlKindFunction) return E_FAIL;
  if (!id || !info || !cursor) return E_POINTER;
  const int32_t at = *cursor;
  if (kind == kControlKindGroup) {
    if (!ValidGroup(at)) return kSurfaceUnknownObject;
    *cursor = 0;
    id->group = at;
    if (at < kControlFunctionGroupCount) *cursor = at + 1;
    return FillGroup(at, info, request);
  }
  const ControlFunctionRow* row = ControlFunction_Row(id->group, at);
  if (!row) return kSurfaceUnknownObject;
  id->row = at;
  *cursor = at < kControlFunctionGroups[id->group - 1].rowCount ? at + 1 : 0;
  return FillRow(*row, info, request);
}

STDMETHODIMP CMPCtrlFunctionList::GetInfo(const ControlFunctionId* id, int kind, void* info, uint32_t request) {
  if (kind != kControlKindGroup && kind != kControlKindFunction) return E_FAIL;
  if (!id || !info) return E_POINTER;
  if (kind == kControlKindGroup) return ValidGroup(id->group) ? FillGroup(id->group, info, request) : kSurfaceUnknownObject;
  const ControlFunctionRow* row = ControlFunction_Row(id->group, id->row);
  return row ? FillRow(*row, info, request) : kSurfaceUnknownObject;
}

STDMETHODIMP CMPCtrlFunctionList::Execute(const ControlFunctionId* id, intptr_t argument) {
  return Run(id, kHandlerRow, argument, 0.0f);
}

STDMETHODIMP CMPCtrlFunctionList::ExecuteValue(const ControlFunctionId* id, float value) {
  return Run(id, kValueRow, 0, value);
}

HRESULT CMPCtrlFunctionList::Run(const ControlFunctionId* id, int32_t message, intptr_t argument, float value) {
  if (!id) return E_POINTER;
  const ControlFunctionRow* row = ControlFunction_Row(id->group, id->row);
  if (!row) return kSurfaceUnknownObject;
  const ControlFunctionGroup& group = kControlFunctionGroups[id->group - 1];
  HWND frame = frame_.load();
  // The preview window lives and goes on the frame's thread: its commands are
  // handed to it there, as queued handlers are.
  const bool toPreview = group.target == kTargetPreview && row->message > 0 && row->command > 0;
  if (row->message > 0 && row->command > 0 && !toPreview) {
    if (HWND target = TargetOf(group.target, frame))
      PostMessageW(target, WM_COMMAND, MAKEWPARAM(row->command, row->code), 0);
    return S_OK;
  }
  if (toPreview && !frame) return S_OK;
  if (toPreview) message = kPostCommand;
  else if (row->handler == ControlHandler::kNone) return message == kValueRow ? S_OK : S_FALSE;
  // The block rows' argument is the driver's block.
  if (row->message == kBlockRow && message == kHandlerRow) message = kBlockRow;
  // The driver's block is the program's from here on, whatever happens.
  auto dropBlock = [&] {
    if (message == kBlockRow && argument) CoTaskMemFree(reinterpret_cast<void*>(argument));
  };
  auto* copy = static_cast<QueuedControlFunction*>(CoTaskMemAlloc(sizeof(QueuedControlFunction)));
  if (!copy) {
    dropBlock();
    return E_OUTOFMEMORY;
  }
  *copy = {row, group.groupId, message, message == kValueRow ? 0 : argument, value, frame};
  // The synchronous group runs at once only on the program's own thread: its
  // menus belong to the program's windows and their choices edit the project,
  // so a driver's thread queues them as every other handler.
  if (group.groupId == kControlGroupSynchronous && message != kValueRow && OnFrameThread(frame)) {
    const HRESULT hr = ControlHandler_Run(App_CurrentProject, *copy);
    CoTaskMemFree(copy);
    return hr;
  }
  if (!frame || !Enqueue(frame, copy)) {
    CoTaskMemFree(copy);
    dropBlock();
    return E_UNEXPECTED;
  }
  return S_OK;
}

LRESULT ControlFunction_OnFrameMessage(LPARAM) {
  AcquireSRWLockExclusive(&g_queueLock);
  std::vector<QueuedControlFunction*>* calls = g_queue;
  g_queue = nullptr;
  ReleaseSRWLockExclusive(&g_queueLock);
  if (!calls) return 0;
  for (QueuedControlFunction* call : *calls) ControlFunction_RunQueued(call);
  delete calls;
  return 0;
}
