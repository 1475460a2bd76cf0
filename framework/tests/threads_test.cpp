#include "framework/threads.h"

#include <gtest/gtest.h>

#include <atomic>

#include "kernel/vocabulary/results.h"

namespace {

class TestThread : public CQzThread {
 public:
  TestThread() : CQzThread(0) {}
  HRESULT OnStart() override {
    if (slowStart) Sleep(50);
    onStartDone = true;
    startName = Thread_GetName();
    flagsSeen = QzThreadFlags().GetFlags();
    return startResult;
  }
  DWORD Run() override {
    ranWhileRunning = IsRunning();
    ++runs;
    if (raise) RaiseException(0xE0001234, 0, 0, nullptr);
    return 7;
  }
  const char* GetName() override { return "Tavro TestThread"; }
  LONG FilterException(EXCEPTION_POINTERS* p) override {
    filtered = p->ExceptionRecord->ExceptionCode;
    return EXCEPTION_EXECUTE_HANDLER;
  }
  void OnUnhandledException() override { handled = true; }

  HRESULT startResult = S_OK;
  bool slowStart = false;
  bool raise = false;
  std::atomic<bool> onStartDone{false};
  std::atomic<int> runs{0};
  std::atomic<bool> ranWhileRunning{false};
  std::atomic<bool> handled{false};
  std::atomic<DWORD> filtered{0};
  std::atomic<DWORD> flagsSeen{99};
  const char* startName = nullptr;
};

// Waits (bounded) until the thread body has ended.
bool WaitForEnd(const CQzThread& t) {
  for (int i = 0; i < 5000 && t.IsRunning(); ++i) Sleep(1);
  return !t.IsRunning();
}

TEST(FrameworkThread, StartWaitsForOnStartAndRunsTheBody) {
  TestThread t;
  t.slowStart = true;
  ASSERT_EQ(S_OK, t.Start());
  EXPECT_TRUE(t.onStartDone);
  ASSERT_TRUE(WaitForEnd(t));
  for (int i = 0; i < 5000 && t.ThreadHandle(); ++i) Sleep(1);
  EXPECT_EQ(nullptr, t.ThreadHandle());
  EXPECT_EQ(1, t.runs);
  EXPECT_TRUE(t.ranWhileRunning);
  EXPECT_NE(0u, t.ThreadId());
  EXPECT_NE(GetCurrentThreadId(), t.ThreadId());
  EXPECT_STREQ("Tavro TestThread", t.startName);
  EXPECT_EQ(0u, t.flagsSeen);
  EXPECT_EQ(4u, QzThreadFlags().GetFlags());  // the main thread
}

TEST(FrameworkThread, FailedOnStartIsReturnedAndBodyNeverRuns) {
  TestThread t;
  t.startResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, t.Start());
  ASSERT_TRUE(WaitForEnd(t));
  Sleep(20);
  EXPECT_EQ(0, t.runs);
}

TEST(FrameworkThread, HandledExceptionEndsOnlyTheThread) {
  TestThread t;
  t.raise = true;
  ASSERT_EQ(S_OK, t.Start());
  ASSERT_TRUE(WaitForEnd(t));
  for (int i = 0; i < 5000 && !t.handled; ++i) Sleep(1);
  EXPECT_TRUE(t.handled);
  EXPECT_EQ(0xE0001234u, t.filtered.load());
}

TEST(FrameworkThread, NamedThroughTheSystemWhereItCan) {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (!get) GTEST_SKIP() << "no thread descriptions on this system";
  struct Probe : TestThread {
    DWORD Run() override {
      PWSTR name = nullptr;
      using G = HRESULT(WINAPI*)(HANDLE, PWSTR*);
      auto g = reinterpret_cast<G>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
      if (SUCCEEDED(g(GetCurrentThread(), &name)) && name) {
        seen = name;
        LocalFree(name);
      }
      return 0;
    }
    std::wstring seen;
  } t;
  ASSERT_EQ(S_OK, t.Start());
  ASSERT_TRUE(WaitForEnd(t));
  EXPECT_EQ(L"Tavro TestThread", t.seen);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND MakeWindow() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroThreadsTestWindow";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"TavroThreadsTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowMessages, PostRetryPostsOrReportsAGoneWindow) {
  HWND w = MakeWindow();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(S_OK, Window_PostMessageRetry(w, WM_APP + 1, 5, 6, 0xFFFFFFFF));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, w, WM_APP + 1, WM_APP + 1, PM_REMOVE));
  EXPECT_EQ(5u, msg.wParam);
  DestroyWindow(w);
  EXPECT_EQ(QZ_S_NOTRUN, Window_PostMessageRetry(w, WM_APP + 1, 0, 0, 0xFFFFFFFF));
}

TEST(WindowMessages, OnlyMouseMovePending) {
  HWND w = MakeWindow();
  ASSERT_NE(nullptr, w);
  EXPECT_FALSE(Window_OnlyMouseMovePending(w));
  PostMessageW(w, WM_MOUSEMOVE, 0, 0);
  EXPECT_TRUE(Window_OnlyMouseMovePending(w));
  PostMessageW(w, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(Window_OnlyMouseMovePending(w));
  DestroyWindow(w);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
