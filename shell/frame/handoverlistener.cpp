#include "shell/frame/handoverlistener.h"

#include <deque>
#include <new>
#include <utility>

#include "kernel/base/qzlongwait.h"
#include "shell/app/framemessages.h"

namespace {

constexpr wchar_t kListenerClass[] = L"Tavro.HandOverListener";
// How often a line waiting for its answer looks at the GUI thread again.
constexpr DWORD kLookAgainMs = 20;
// The listener's thread has this long to end once told.
constexpr DWORD kStopWaitMs = 5000;

struct KeptLine {
  unsigned long long id;
  std::wstring text;
};

struct Listener {
  HWND frame = nullptr;
  DWORD answerLimitMs = kHandOverAnswerLimitMs;
  HANDLE guiThread = nullptr;  // to read its processor time
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  HANDLE ready = nullptr;
  HWND window = nullptr;
  volatile LONG stopping = 0;
  CRITICAL_SECTION lock;
  std::deque<KeptLine> lines;  // under lock
  unsigned long long nextId = 1;
};

Listener* g_listener = nullptr;  // GUI thread starts and stops it

bool IsKept(Listener* l, unsigned long long id) {
  EnterCriticalSection(&l->lock);
  bool kept = false;
  for (const KeptLine& line : l->lines) kept = kept || line.id == id;
  LeaveCriticalSection(&l->lock);
  return kept;
}

// True when the line was still kept (it is gone now and never runs).
bool Withdraw(Listener* l, unsigned long long id) {
  EnterCriticalSection(&l->lock);
  bool withdrawn = false;
  for (auto at = l->lines.begin(); at != l->lines.end(); ++at) {
    if (at->id != id) continue;
    l->lines.erase(at);
    withdrawn = true;
    break;
  }
  LeaveCriticalSection(&l->lock);
  return withdrawn;
}

// The GUI thread's processor time so far, in 100 ns units; false when it
// cannot be read.
bool GuiThreadTime(const Listener* l, unsigned long long* time) {
  FILETIME created, ended, kernel, user;
  if (!l->guiThread || !GetThreadTimes(l->guiThread, &created, &ended, &kernel, &user)) return false;
  const auto count = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  *time = count(kernel) + count(user);
  return true;
}

// 1 when the line is the frame's (taken in, or kept for a GUI thread that
// is busy), 0 when it was withdrawn.
LRESULT Answer(Listener* l, std::wstring text) {
  unsigned long long id = 0;
  EnterCriticalSection(&l->lock);
  try {
    id = l->nextId++;
    l->lines.push_back(KeptLine{id, std::move(text)});
  } catch (const std::bad_alloc&) {
    id = 0;
  }
  LeaveCriticalSection(&l->lock);
  if (!id) return 0;
  if (!PostMessageW(l->frame, FRAME_MSG_LISTENED_LINE, 0, 0)) return Withdraw(l, id) ? 0 : 1;
  const ULONGLONG start = GetTickCount64();
  unsigned long long timeAtStart = 0, timeNow = 0;
  const bool timed = GuiThreadTime(l, &timeAtStart);
  for (;;) {
    if (!IsKept(l, id)) return 1;
    // Busy, not hung: it computes, or waits in a wait that ends.
    if (QzLongWait_WatchedThreadWaits()) return 1;
    if (timed && GuiThreadTime(l, &timeNow) && timeNow > timeAtStart) return 1;
    if (l->stopping || GetTickCount64() - start >= l->answerLimitMs) return Withdraw(l, id) ? 0 : 1;
    Sleep(kLookAgainMs);
  }
}

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && g_listener) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || copy->dwData != COPYDATA_COMMAND_LINE || !copy->lpData || copy->cbData < sizeof(wchar_t)) return 0;
    // The text may come without its terminator: only the bytes given are read.
    const size_t chars = copy->cbData / sizeof(wchar_t);
    std::wstring line;
    try {
      line.assign(static_cast<const wchar_t*>(copy->lpData), chars);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    line.resize(wcsnlen(line.c_str(), chars));
    return Answer(g_listener, std::move(line));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI ListenerThread(void* argument) {
  auto* l = static_cast<Listener*>(argument);
  WNDCLASSW type{};
  type.lpfnWndProc = &ListenerProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kListenerClass;
  if (RegisterClassW(&type) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
    l->window = CreateWindowExW(0, kListenerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                                nullptr);
  }
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // its queue, for the quit message
  SetEvent(l->ready);
  if (!l->window) return 1;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  DestroyWindow(l->window);
  l->window = nullptr;
  return 0;
}

void Free(Listener* l) {
  if (l->thread) CloseHandle(l->thread);
  if (l->ready) CloseHandle(l->ready);
  if (l->guiThread) CloseHandle(l->guiThread);
  DeleteCriticalSection(&l->lock);
  delete l;
}

}  // namespace

HRESULT HandOverListener_Start(HWND frame, DWORD answerLimitMs) {
  if (!frame || !IsWindow(frame)) return E_INVALIDARG;
  if (g_listener) return S_FALSE;
  auto* l = new (std::nothrow) Listener;
  if (!l) return E_OUTOFMEMORY;
  InitializeCriticalSection(&l->lock);
  l->frame = frame;
  l->answerLimitMs = answerLimitMs;
  const DWORD guiThreadId = GetWindowThreadProcessId(frame, nullptr);
  l->guiThread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, guiThreadId);
  l->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!l->ready) {
    Free(l);
    return HRESULT_FROM_WIN32(GetLastError());
  }
  QzLongWait_Watch(guiThreadId);
  g_listener = l;
  l->thread = CreateThread(nullptr, 0, &ListenerThread, l, 0, &l->threadId);
  if (l->thread) WaitForSingleObject(l->ready, kStopWaitMs);
  if (!l->thread || !l->window) {
    const HRESULT hr = l->thread ? E_FAIL : HRESULT_FROM_WIN32(GetLastError());
    if (l->thread) WaitForSingleObject(l->thread, kStopWaitMs);
    g_listener = nullptr;
    QzLongWait_Watch(0);
    Free(l);
    return hr;
  }
  return S_OK;
}

void HandOverListener_Stop(HWND frame) {
  Listener* l = g_listener;
  if (!l || l->frame != frame) return;
  InterlockedExchange(&l->stopping, 1);
  PostThreadMessageW(l->threadId, WM_QUIT, 0, 0);
  if (WaitForSingleObject(l->thread, kStopWaitMs) != WAIT_OBJECT_0) return;  // left running: its memory stays
  g_listener = nullptr;
  QzLongWait_Watch(0);
  Free(l);
}

bool HandOverListener_TakeLine(std::wstring* line) {
  Listener* l = g_listener;
  if (!l || !line) return false;
  EnterCriticalSection(&l->lock);
  const bool any = !l->lines.empty();
  if (any) {
    line->swap(l->lines.front().text);
    l->lines.pop_front();
  }
  LeaveCriticalSection(&l->lock);
  return any;
}

HWND HandOverListener_FindFor(HWND runningFrame) {
  DWORD process = 0;
  if (!runningFrame || !GetWindowThreadProcessId(runningFrame, &process)) return nullptr;
  for (HWND at = FindWindowExW(HWND_MESSAGE, nullptr, kListenerClass, nullptr); at;
       at = FindWindowExW(HWND_MESSAGE, at, kListenerClass, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(at, &owner);
    if (owner == process) return at;
  }
  return nullptr;
}
