// The hand-over listener answers a second instance while the running
// program's GUI thread is busy (computing, or in a bounded wait such as a
// decoder call), and refuses the line of one that seems hung: a refused line
// never runs, even once that thread looks at its messages again.
#include "shell/frame/handoverlistener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/base/qzlongwait.h"
#include "shell/app/framemessages.h"
#include "shell/startup/instancehandover.h"

namespace {

constexpr wchar_t kListenedFrameClass[] = L"Tavro.Test.ListenedFrame";
// Short for the test; the program gives a GUI thread 30 s.
constexpr DWORD kTestAnswerLimitMs = 1500;
// Longer than the limit: a thread stopped this long is taken as hung.
constexpr DWORD kBusyStretchMs = 3500;
// After its stretch the thread looks at its messages this long.
constexpr DWORD kAnsweringAfterMs = 500;

enum class Stretch { kNone, kComputing, kBoundedWait, kStopped };

// The running program's GUI thread: its frame takes in the listener's lines;
// it starts its stretch when asked, then looks at its messages again.
class ListenedProgram {
 public:
  explicit ListenedProgram(Stretch stretch) : stretch_(stretch) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    begin_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ListenedProgram::Run, this, 0, &threadId_);
    WaitForSingleObject(ready_, INFINITE);
  }
  ~ListenedProgram() {
    SetEvent(begin_);
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(begin_);
    CloseHandle(ready_);
    UnregisterClassW(kListenedFrameClass, GetModuleHandleW(nullptr));
  }
  HWND Frame() const { return frame_; }
  void BeginStretch() {
    SetEvent(begin_);
    while (!inStretch_) Sleep(1);
  }
  bool StretchEnded() const { return stretchEnded_; }
  // The lines the frame took in, once its stretch is over and it has looked at its messages.
  std::vector<std::wstring> LinesAfterStretch() {
    while (!stretchEnded_) Sleep(10);
    Sleep(kAnsweringAfterMs);
    std::vector<std::wstring> lines;
    SendMessageW(frame_, kReadLines, 0, reinterpret_cast<LPARAM>(&lines));
    return lines;
  }

 private:
  static constexpr UINT kReadLines = WM_APP + 1;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ListenedProgram*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == FRAME_MSG_LISTENED_LINE) {
      std::wstring line;
      while (HandOverListener_TakeLine(&line)) self->taken_.push_back(line);
      return 0;
    }
    if (self && message == kReadLines) {
      *reinterpret_cast<std::vector<std::wstring>*>(lParam) = self->taken_;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  static DWORD WINAPI Run(void* context) {
    auto* self = static_cast<ListenedProgram*>(context);
    WNDCLASSW type{};
    type.lpfnWndProc = &ListenedProgram::Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kListenedFrameClass;
    RegisterClassW(&type);
    self->frame_ = CreateWindowW(kListenedFrameClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 type.hInstance, nullptr);
    SetWindowLongPtrW(self->frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(self->ready_);
    while (MsgWaitForMultipleObjects(1, &self->begin_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
    self->inStretch_ = true;
    const ULONGLONG until = GetTickCount64() + kBusyStretchMs;
    if (self->stretch_ == Stretch::kComputing) {
      volatile unsigned long long turns = 0;
      while (GetTickCount64() < until) ++turns;
    } else if (self->stretch_ == Stretch::kBoundedWait) {
      const QzLongWaitScope bounded;
      Sleep(kBusyStretchMs);
    } else if (self->stretch_ == Stretch::kStopped) {
      Sleep(kBusyStretchMs);
    }
    self->stretchEnded_ = true;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(self->frame_);
    return 0;
  }

  Stretch stretch_;
  HANDLE ready_ = nullptr;
  HANDLE begin_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND frame_ = nullptr;
  volatile bool inStretch_ = false;
  volatile bool stretchEnded_ = false;
  std::vector<std::wstring> taken_;  // frame thread only
};

TEST(HandOverListener, ABusyGuiThreadIsAnsweredAtOnceAndAStoppedOneHasItsLineRefused) {
  struct Case {
    const char* name;
    Stretch stretch;
    HRESULT answer;
    bool answeredWhileBusy;
    bool runs;
  };
  const Case cases[] = {
      {"looking at its messages", Stretch::kNone, S_OK, false, true},
      {"computing", Stretch::kComputing, S_OK, true, true},
      {"in a bounded wait", Stretch::kBoundedWait, S_OK, true, true},
      {"stopped (hung)", Stretch::kStopped, E_FAIL, true, false},
  };
  const wchar_t line[] = L"tavro.exe -SAVEAS:\"c:\\work\\again.tav\" -EXIT";
  for (const Case& c : cases) {
    ListenedProgram program(c.stretch);
    ASSERT_NE(program.Frame(), nullptr) << c.name;
    ASSERT_EQ(HandOverListener_Start(program.Frame(), kTestAnswerLimitMs), S_OK) << c.name;
    EXPECT_NE(HandOverListener_FindFor(program.Frame()), nullptr) << c.name;
    if (c.stretch != Stretch::kNone) program.BeginStretch();
    EXPECT_EQ(InstanceHandover_Send(program.Frame(), line), c.answer) << c.name;
    if (c.answeredWhileBusy) EXPECT_FALSE(program.StretchEnded()) << c.name << ": the answer waited for the thread";
    if (c.stretch == Stretch::kNone) program.BeginStretch();
    const std::vector<std::wstring> taken = program.LinesAfterStretch();
    if (c.runs) {
      ASSERT_EQ(taken.size(), 1u) << c.name;
      EXPECT_EQ(taken.front(), line) << c.name;
    } else {
      EXPECT_TRUE(taken.empty()) << c.name << ": a refused line was taken in";
    }
    HandOverListener_Stop(program.Frame());
    EXPECT_EQ(HandOverListener_FindFor(program.Frame()), nullptr) << c.name;
  }
}

}  // namespace
