/*
 * Runs CQzThread objects with a start handshake, keeps flags and names per thread, and posts
 * window messages with retries. Start blocks until OnStart has finished on the new thread and
 * returns its result. C++ exceptions caught in ThreadProc and crashes reaching the process-wide
 * filter end alike: OnUnhandledException, release of a waiting starter, then Finish, which does
 * not return.
 */
#include "framework/threads.h"

#include <mmsystem.h>
#include <process.h>

#include "kernel/vocabulary/results.h"

namespace {

// The framework thread running on this thread, for the top-level exception filter.
thread_local CQzThread* tCurrentThread = nullptr;
// Only the pointer is kept, so the name's characters must outlive every later Thread_GetName on
// this thread.
thread_local const char* tThreadName = nullptr;

LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;
// Ensures a single installation. A second one would get TopLevelFilter back as the previous
// filter, and it would then call itself without end.
INIT_ONCE gFilterOnce = INIT_ONCE_STATIC_INIT;

constexpr DWORD kSetThreadNameException = 0x406D1388;

#pragma pack(push, 8)
struct ThreadNameInfo {
  DWORD type;        // 0x1000
  LPCSTR name;
  DWORD threadId;    // -1: the calling thread
  DWORD flags;
};
#pragma pack(pop)

// Resumes after RaiseException when the debugger passes the naming exception on; otherwise it
// would count as unhandled.
LONG WINAPI SwallowThreadNameException(EXCEPTION_POINTERS* pointers) {
  return pointers->ExceptionRecord->ExceptionCode == kSetThreadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                             : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// ---- thread flags ----

CQzThreadFlagsLookup::CQzThreadFlagsLookup() : mainThreadId_(GetCurrentThreadId()), tlsIndex_(TlsAlloc()) {}

CQzThreadFlagsLookup::~CQzThreadFlagsLookup() {
  if (tlsIndex_ != TLS_OUT_OF_INDEXES) TlsFree(tlsIndex_);
  tlsIndex_ = TLS_OUT_OF_INDEXES;
}

// The loading thread gets 4 whatever SetFlags stored; others get their slot, or 0 if nothing was
// set.
DWORD CQzThreadFlagsLookup::GetFlags() const {
  if (GetCurrentThreadId() == mainThreadId_) return 4;
  if (tlsIndex_ == TLS_OUT_OF_INDEXES) return 0;
  return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(TlsGetValue(tlsIndex_)));
}

void CQzThreadFlagsLookup::SetFlags(DWORD flags) const {
  if (tlsIndex_ != TLS_OUT_OF_INDEXES) TlsSetValue(tlsIndex_, reinterpret_cast<void*>(static_cast<UINT_PTR>(flags)));
}

const CQzThreadFlagsLookup& QzThreadFlags() {
  static const CQzThreadFlagsLookup lookup;
  return lookup;
}

namespace {
// Records the main thread while the program loads.
const CQzThreadFlagsLookup& gThreadFlagsAtLoad = QzThreadFlags();
}  // namespace

// ---- naming ----

void Thread_SetName(const char* name) {
  tThreadName = name;
  if (!name) return;
  // Newer systems keep a description per thread.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto setDescription = [] {
    for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
      if (HMODULE m = GetModuleHandleW(module)) {
        if (FARPROC p = GetProcAddress(m, "SetThreadDescription")) return reinterpret_cast<SetDescription>(reinterpret_cast<void*>(p));
      }
    }
    return static_cast<SetDescription>(nullptr);
  }();
  if (setDescription) {
    wchar_t wide[128];
    // Names that do not fit in 128 characters with the terminator fail to convert, and no
    // description is set.
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 128) > 0) setDescription(GetCurrentThread(), wide);
  }
  // Debuggers learn names from the classic exception; raised only when one listens.
  if (IsDebuggerPresent()) {
    PVOID swallow = AddVectoredExceptionHandler(1, &SwallowThreadNameException);
    ThreadNameInfo info{0x1000, name, static_cast<DWORD>(-1), 0};
    RaiseException(kSetThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
    if (swallow) RemoveVectoredExceptionHandler(swallow);
  }
}

const char* Thread_GetName() { return tThreadName ? tThreadName : ""; }

// ---- CQzThread ----

CQzThread::CQzThread(DWORD apartmentFlags) : apartmentFlags_(apartmentFlags) {}

CQzThread::~CQzThread() = default;

HRESULT CQzThread::OnStart() { return S_OK; }
DWORD CQzThread::Run() { return 0; }
// By default the whole process ends. An override that returns ends only this thread.
void CQzThread::OnUnhandledException() { ExitProcess(static_cast<UINT>(QZ_E_THREADEXCEPTION)); }

HRESULT CQzThread::Start() {
  InitOnceExecuteOnce(
      &gFilterOnce,
      [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
        gPreviousFilter = SetUnhandledExceptionFilter(&CQzThread::TopLevelFilter);
        return TRUE;
      },
      nullptr, nullptr);

  readyEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!readyEvent_) return QZ_E_SYSOBJECT;
  HRESULT hr;
  unsigned id = 0;
  // Created suspended so that handle_ is stored before the thread runs; Finish has to find it
  // there to close it.
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CQzThread::ThreadProc, this, CREATE_SUSPENDED, &id));
  if (handle) {
    handle_ = handle;
    ResumeThread(handle);
    WaitForSingleObject(readyEvent_, INFINITE);
    hr = startResult_;
  } else {
    hr = HRESULT_FROM_WIN32(GetLastError());
    // A last error of 0 would turn into S_OK and report a thread that does not exist.
    if (SUCCEEDED(hr)) hr = E_FAIL;
  }
  CloseHandle(readyEvent_);
  readyEvent_ = nullptr;
  return hr;
}

unsigned __stdcall CQzThread::ThreadProc(void* arg) {
  auto* self = static_cast<CQzThread*>(arg);
  self->threadId_ = GetCurrentThreadId();
  tCurrentThread = self;
  Thread_SetName(self->GetName());
  unsigned exitCode = 0;
  try {
    // Apartment set-up: none of our threads asks for COM here.
    HRESULT hr = S_OK;
    QzThreadFlags().SetFlags(0);
    if (SUCCEEDED(hr)) hr = self->OnStart();
    // The result and running_ must be set before the event, because the starter reads the result
    // as soon as it wakes.
    self->startResult_ = hr;
    InterlockedExchange(&self->running_, 1);
    SetEvent(self->readyEvent_);
    // When OnStart fails, Run is skipped and the exit code stays 0.
    if (SUCCEEDED(hr)) exitCode = self->Run();
  } catch (...) {
    // A C++ exception leaving the thread body is an unhandled exception too.
    self->OnUnhandledException();
    self->ReleaseStarterAfterException();
    exitCode = 0;
  }
  self->Finish(exitCode);
}

void CQzThread::ReleaseStarterAfterException() {
  // An exception inside OnStart: the starter still waits and gets the exception's code.
  if (InterlockedCompareExchange(&running_, 0, 0) == 0 && readyEvent_) {
    startResult_ = QZ_E_THREADEXCEPTION;
    SetEvent(readyEvent_);
  }
}

void CQzThread::Finish(unsigned exitCode) {
  // Taking the handle by exchange means it is closed once. After running_ drops to 0 no member is
  // used any more.
  HANDLE handle = reinterpret_cast<HANDLE>(InterlockedExchangePointer(&handle_, nullptr));
  tCurrentThread = nullptr;
  InterlockedExchange(&running_, 0);
  if (handle) CloseHandle(handle);
  _endthreadex(exitCode);
  for (;;) ExitThread(exitCode);
}

LONG WINAPI CQzThread::TopLevelFilter(EXCEPTION_POINTERS* pointers) {
  // The filter runs on the faulting thread, so this is null for threads that CQzThread did not
  // start, and those go to the previous filter.
  CQzThread* self = tCurrentThread;
  if (self) {
    const LONG disposition = self->FilterException(pointers);
    if (disposition == EXCEPTION_EXECUTE_HANDLER) {
      // The exception frame's handler: the apartment is not undone on this path.
      self->OnUnhandledException();
      self->ReleaseStarterAfterException();
      self->Finish(0);
    }
    if (disposition == EXCEPTION_CONTINUE_EXECUTION) return disposition;
  }
  return gPreviousFilter ? gPreviousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// ---- window messages ----

HRESULT Window_PostMessageRetry(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs) {
  const DWORD start = timeGetTime();
  while (IsWindow(window)) {
    if (PostMessageW(window, message, wParam, lParam)) return S_OK;
    if (!IsWindow(window)) break;
    Sleep(0);
    // Unsigned subtraction survives the timer's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The check
    // follows a failed post, so even a timeout of 0 gets one attempt; 0xFFFFFFFF waits without
    // limit.
    if (timeoutMs != 0xFFFFFFFF && timeGetTime() - start >= timeoutMs) return QZ_E_TIMEOUT;
  }
  return QZ_S_NOTRUN;
}

bool Window_OnlyMouseMovePending(HWND window) {
  MSG msg;
  if (!PeekMessageW(&msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD)) return false;
  // Both peeks leave the queue as it is. A pending button or wheel message makes the answer false.
  return !PeekMessageW(&msg, window, WM_LBUTTONDOWN, WM_XBUTTONDBLCLK, PM_NOREMOVE | PM_NOYIELD);
}
