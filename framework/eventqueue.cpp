#include "framework/eventqueue.h"

#include <new>

#include "framework/application.h"
#include "kernel/vocabulary/results.h"

// ---- queue ----

CQzThreadEventQueueBase::~CQzThreadEventQueueBase() {
  if (workEvent_) CloseHandle(workEvent_);
}

CQzThreadEventQueue::~CQzThreadEventQueue() { Clear(); }

HRESULT CQzThreadEventQueue::Init() {
  CQzCriticalSection::Guard guard(lock_);
  if (list_ && workEvent_) return S_OK;
  if (!list_) {
    HRESULT hr = QzList_CreateExZ(&list_, sizeof(CQzThdEvent*), -1, -1, 0x40000008, nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (!workEvent_) {
    workEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!workEvent_) return QZ_E_SYSOBJECT;
  }
  return S_OK;
}

HRESULT CQzThreadEventQueue::Post(CQzThdEvent* event) {
  if (!event) return E_INVALIDARG;
  CQzCriticalSection::Guard guard(lock_);
  if (!QzList_IsListFast(list_)) return QZ_E_NOLIST;
  HRESULT hr = QzList_InsertList(list_, -1, &event, 1);
  if (SUCCEEDED(hr) && workEvent_) SetEvent(workEvent_);
  return hr;
}

int CQzThreadEventQueue::Find(int type, HWND target) {
  for (int i = 0; i < list_->count; ++i) {
    CQzThdEvent* e = At(i);
    if (!e) continue;
    if (type != 0 && e->Type() != type) continue;
    if (target && e->Target() != target) continue;
    return i;
  }
  return -1;
}

HRESULT CQzThreadEventQueue::Take(CQzThdEvent** event, int type, HWND target) {
  if (event) *event = nullptr;
  CQzCriticalSection::Guard guard(lock_);
  if (!QzList_IsListFast(list_)) return QZ_E_NOLIST;
  HRESULT hr = QZ_E_NOTFOUND;
  const int index = Find(type, target);
  if (index >= 0) {
    hr = S_OK;
    if (event) {
      *event = At(index);
      hr = QzList_DeleteList(list_, index, 1, 0);
      if (FAILED(hr)) *event = nullptr;
    }
  }
  // A post after this take sets the event again under the same lock.
  if (workEvent_) ResetEvent(workEvent_);
  return hr;
}

void CQzThreadEventQueue::Close() {
  CQzCriticalSection::Guard guard(lock_);
  if (list_) Clear();
}

void CQzThreadEventQueue::Wake() {
  CQzCriticalSection::Guard guard(lock_);
  if (workEvent_) SetEvent(workEvent_);
}

bool CQzThreadEventQueue::IsValid() {
  CQzCriticalSection::Guard guard(lock_);
  return QzList_IsListFast(list_) != FALSE;
}

int CQzThreadEventQueue::GetCount() {
  CQzCriticalSection::Guard guard(lock_);
  return QzList_IsListFast(list_) ? list_->count : 0;
}

void CQzThreadEventQueue::GetEventInfo(int index, int* type, HWND* target) {
  CQzCriticalSection::Guard guard(lock_);
  int t = 1;
  HWND w = nullptr;
  if (QzList_IsListFast(list_) && index >= 0 && index < list_->count) {
    if (CQzThdEvent* e = At(index)) {
      t = e->Type();
      w = e->Target();
    }
  }
  if (type) *type = t;
  if (target) *target = w;
}

void CQzThreadEventQueue::RemoveAt(int index) {
  CQzCriticalSection::Guard guard(lock_);
  if (!QzList_IsListFast(list_) || index < 0 || index >= list_->count) return;
  CQzThdEvent* e = At(index);
  QzList_DeleteList(list_, index, 1, 0);
  delete e;
}

void CQzThreadEventQueue::Compact() {
  CQzCriticalSection::Guard guard(lock_);
  if (QzList_IsListFast(list_)) QzList_DeleteList(list_, 0, 0, 1);
}

void CQzThreadEventQueue::Clear() {
  CQzCriticalSection::Guard guard(lock_);
  if (!list_) return;
  for (int rounds = list_->count; rounds > 0 && list_->count > 0; --rounds) {
    CQzThdEvent* e = At(0);
    QzList_DeleteList(list_, 0, 1, 0);
    delete e;
  }
  QzList_Destroy(list_);
  list_ = nullptr;
}

// ---- event thread ----

CQzEventThreadBase::CQzEventThreadBase(DWORD apartmentFlags) : CQzThread(apartmentFlags) {}

CQzEventThreadBase::~CQzEventThreadBase() {
  if (idleEvent_) CloseHandle(idleEvent_);
  queue_.Reset();
}

HRESULT CQzEventThreadBase::Start(CQzThreadEventQueue* queue) {
  if (!queue) return E_POINTER;
  queue_ = queue;
  if (!idleEvent_) {
    idleEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!idleEvent_) return QZ_E_SYSOBJECT;
  }
  return CQzThread::Start();
}

HRESULT CQzEventThreadBase::StartWithNewQueue() {
  CQzPtr<CQzThreadEventQueue> queue = new (std::nothrow) CQzThreadEventQueue();
  if (!queue) return E_OUTOFMEMORY;
  HRESULT hr = queue->Init();
  if (FAILED(hr)) return hr;
  return Start(queue.Get());
}

HRESULT CQzEventThreadBase::PostEvent(CQzThdEvent* event) {
  if (!event) return E_INVALIDARG;
  CQzThreadEventQueue* queue = queue_.Get();
  return queue ? queue->Post(event) : QZ_E_NOLIST;
}

HRESULT CQzEventThreadBase::Stop() {
  InterlockedExchange(&stop_, 1);
  if (IsRunning() && queue_) queue_->Wake();
  while (IsRunning()) Sleep(1);
  if (idleEvent_) {
    CloseHandle(idleEvent_);
    idleEvent_ = nullptr;
  }
  if (queue_) {
    queue_->Close();
    queue_.Reset();
  }
  return S_OK;
}

HRESULT CQzEventThreadBase::OnStart() { return OnThreadInit(); }

DWORD CQzEventThreadBase::Run() {
  bool idle = false;
  for (;;) {
    if (idle) {
      SetEvent(idleEvent_);
      OnWaitStateChange(true);
      DWORD result;
      for (;;) {
        InterlockedExchange(&waiting_, 1);
        result = WaitForWork();
        InterlockedExchange(&waiting_, 0);
        if (result != WAIT_TIMEOUT) break;
        OnWaitTimeout();
      }
      OnWaitStateChange(false);
      ResetEvent(idleEvent_);
      idle = false;
    }
    // The stop flag is read before every event and after the last one.
    while (!InterlockedCompareExchange(&stop_, 0, 0)) {
      if (FAILED(ProcessNextEvent())) {
        idle = true;
        break;
      }
    }
    if (InterlockedCompareExchange(&stop_, 0, 0)) break;
  }
  OnThreadExit();
  SetEvent(idleEvent_);
  return 0;
}

const char* CQzEventThreadBase::GetName() { return "Dezu EventThread"; }

LONG CQzEventThreadBase::FilterException(EXCEPTION_POINTERS* pointers) {
  return CQzExec::ReportException(g_pQzApp, pointers, GetName());
}

DWORD CQzEventThreadBase::WaitForWork() {
  CQzThreadEventQueue* queue = queue_.Get();
  HANDLE work = queue ? queue->WorkEvent() : nullptr;
  if (!work) return WAIT_FAILED;
  const LONG timeout = InterlockedCompareExchange(&waitTimeout_, 0, 0);
  return WaitForSingleObject(work, timeout < 0 ? INFINITE : static_cast<DWORD>(timeout));
}

void CQzEventThreadBase::OnWaitStateChange(bool) {}
HRESULT CQzEventThreadBase::OnThreadInit() { return S_OK; }
void CQzEventThreadBase::OnThreadExit() {}
void CQzEventThreadBase::OnWaitTimeout() {}

HRESULT CQzEventThreadImpl::ProcessNextEvent() {
  CQzThreadEventQueue* queue = queue_.Get();
  if (!queue) return QZ_E_NOLIST;
  CQzThdEvent* event = nullptr;
  HRESULT hr = queue->Take(&event, 0, nullptr);
  if (FAILED(hr)) return hr;
  if (!event) return QZ_E_NOTFOUND;
  if (HandleEvent(event) != kKeptEvent) delete event;
  return S_OK;
}

int CQzEventThreadImpl::HandleEvent(CQzThdEvent*) { return 0; }
