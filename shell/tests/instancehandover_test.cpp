#include "shell/startup/instancehandover.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/app/framemessages.h"

namespace {

constexpr wchar_t kRunningClass[] = L"Tavro.Test.RunningFrame";
// Longer than the system takes a thread that looks at no message as hung (5 s).
constexpr DWORD kBusyMs = 7000;
// The second instance sends while the running one is still busy, past that mark.
constexpr DWORD kSendAfterMs = 5800;

// The frame of the running instance, on a thread of its own: a busy stretch
// of it (a long load on its GUI thread) looks at no message.
class RunningInstance {
 public:
  explicit RunningInstance(DWORD busyMs) : busyMs_(busyMs) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    busy_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &RunningInstance::Run, this, 0, &threadId_);
    WaitForSingleObject(ready_, INFINITE);
  }
  ~RunningInstance() {
    BeBusy();
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(busy_);
    CloseHandle(ready_);
    UnregisterClassW(kRunningClass, GetModuleHandleW(nullptr));
  }
  HWND Frame() const { return frame_; }
  // Starts the busy stretch; it has begun when this returns.
  void BeBusy() {
    SetEvent(busy_);
    while (!busyStarted_) Sleep(1);
  }
  const std::wstring& Line() const { return line_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RunningInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (copy->dwData != COPYDATA_COMMAND_LINE || !copy->lpData) return 0;
      self->line_.assign(static_cast<const wchar_t*>(copy->lpData));
      return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static DWORD WINAPI Run(void* context) {
    auto* self = static_cast<RunningInstance*>(context);
    WNDCLASSW type{};
    type.lpfnWndProc = &RunningInstance::Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kRunningClass;
    RegisterClassW(&type);
    self->frame_ = CreateWindowW(kRunningClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 type.hInstance, nullptr);
    SetWindowLongPtrW(self->frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(self->ready_);
    // Up and answering until the busy stretch, which looks at no message.
    while (MsgWaitForMultipleObjects(1, &self->busy_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    self->busyStarted_ = true;
    Sleep(self->busyMs_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(self->frame_);
    return 0;
  }

  DWORD busyMs_;
  HANDLE ready_ = nullptr;
  HANDLE busy_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND frame_ = nullptr;
  volatile bool busyStarted_ = false;
  std::wstring line_;
};

// A running instance busy for a while (a project or media still loading on
// its GUI thread) takes the line once it is free again: the second instance
// waits for it, and does not start up beside it as a program of its own.
TEST(InstanceHandover, ARunningInstanceBusyPastTheHungMarkStillTakesTheLine) {
  RunningInstance running(kBusyMs);
  ASSERT_NE(running.Frame(), nullptr);
  running.BeBusy();
  Sleep(kSendAfterMs);
  const wchar_t line[] = L"tavro.exe -SAVEAS:\"c:\\work\\again.tav\" -EXIT";
  EXPECT_EQ(InstanceHandover_Send(running.Frame(), line), S_OK);
  EXPECT_EQ(running.Line(), line);
}

// Nothing to hand over, or nobody to hand it to.
TEST(InstanceHandover, ALineWithoutArgumentsOrAGoneFrameIsNotSent) {
  RunningInstance running(0);
  struct Case {
    HWND frame;
    const wchar_t* line;
    HRESULT result;
  };
  const Case cases[] = {
      {running.Frame(), L"tavro.exe", S_FALSE},
      {running.Frame(), nullptr, S_FALSE},
      {nullptr, L"tavro.exe x.tav", E_INVALIDARG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstanceHandover_Send(c.frame, c.line), c.result) << (c.line ? "with a line" : "no line");
  }
  EXPECT_TRUE(running.Line().empty());
}

}  // namespace
