// Named worker threads with a start handshake, and two window-message helpers
// for worker threads and controls.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzThread {
 public:
  explicit CQzThread(DWORD apartmentFlags);
  virtual ~CQzThread();
  CQzThread(const CQzThread&) = delete;
  CQzThread& operator=(const CQzThread&) = delete;

  // Starts the thread; returns once OnStart has finished on it, with its result.
  HRESULT Start();

  virtual HRESULT OnStart();
  virtual DWORD Run();
  virtual const char* GetName() = 0;
  virtual LONG FilterException(EXCEPTION_POINTERS* pointers) = 0;
  // Runs when FilterException chose to handle an exception; ends the process.
  virtual void OnUnhandledException();

  DWORD ThreadId() const { return threadId_; }
  bool IsRunning() const { return InterlockedCompareExchange(const_cast<LONG*>(&running_), 0, 0) != 0; }
  // The handle while the thread runs (the thread closes it as its last step).
  HANDLE ThreadHandle() const { return handle_; }

 private:
  static unsigned __stdcall ThreadProc(void* self);
  static LONG WINAPI TopLevelFilter(EXCEPTION_POINTERS* pointers);
  [[noreturn]] void Finish(unsigned exitCode);
  void ReleaseStarterAfterException();

  DWORD apartmentFlags_;
  DWORD threadId_ = 0;
  HANDLE handle_ = nullptr;
  LONG running_ = 0;
  HANDLE readyEvent_ = nullptr;
  HRESULT startResult_ = S_OK;
};

// The word of apartment set-ups each framework thread performed; 4 for the main thread.
class CQzThreadFlagsLookup {
 public:
  CQzThreadFlagsLookup();
  ~CQzThreadFlagsLookup();
  DWORD GetFlags() const;
  void SetFlags(DWORD flags) const;
  DWORD MainThreadId() const { return mainThreadId_; }

 private:
  DWORD mainThreadId_;
  DWORD tlsIndex_;
};

const CQzThreadFlagsLookup& QzThreadFlags();

// Gives the calling thread a name debuggers and tools show.
void Thread_SetName(const char* name);
// The name the calling thread was given through Thread_SetName; "" when none.
const char* Thread_GetName();

// Posts to a window that may be busy: S_OK once posted, QZ_S_NOTRUN when the window
// is gone, QZ_E_TIMEOUT after `timeoutMs` (0xFFFFFFFF: retry for as long as it exists).
HRESULT Window_PostMessageRetry(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs);

// Whether the window's queue holds a mouse move but no mouse-button message.
bool Window_OnlyMouseMovePending(HWND window);
