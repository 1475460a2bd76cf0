/*
 * Drives the application's modal message loop with real windows and records what reaches them. The
 * window procedure notes messages in gReceived, while RecordingCallback notes the loop's codes and
 * ends the loop by returning 0 at an idle call. Messages are as a rule posted before the loop
 * starts, since it works through the queue before it reports idle. The tests share one thread
 * queue and one record, so the fixture drains the queue around each test and clears the record
 * before it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/application.h"
#include "framework/draghandler.h"

namespace {

// Records the messages its windows receive.
std::vector<UINT> gReceived;

LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Tests compare the record exactly, so the messages that creating, showing and painting a window
  // bring along are left out.
  if (m == WM_KEYDOWN || m == WM_CANCELMODE || m == WM_MOUSEWHEEL || m >= WM_APP) gReceived.push_back(m);
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeWindow(int x = 0, int y = 0) {
  // The static initialiser registers the class once, even though a second thread calls this
  // function too.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroModalLoopTestWindow";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"TavroModalLoopTestWindow", L"", WS_POPUP | WS_VISIBLE, x, y, 100, 100, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// True for WM_INITDIALOG lets the system set the default focus; false for the rest asks for the
// default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A modeless dialog with one button (id 100), made from a template in memory.
HWND MakeDialog(HWND owner) {
  // Dialog templates and their items must start on 4-byte boundaries. The buffer is static and
  // refilled by each call.
  alignas(4) static WORD block[64];
  ZeroMemory(block, sizeof(block));
  auto* dlg = reinterpret_cast<DLGTEMPLATE*>(block);
  dlg->style = WS_POPUP | WS_VISIBLE;
  dlg->cdit = 1;
  dlg->cx = 100;
  dlg->cy = 50;
  WORD* p = reinterpret_cast<WORD*>(dlg + 1);
  *p++ = 0;  // menu
  *p++ = 0;  // class
  *p++ = 0;  // title
  // Rounds up to a multiple of 4 for the item. The 18-byte header and three words end at 24, which
  // stays as it is; an end at 22 would move to 24.
  p = reinterpret_cast<WORD*>((reinterpret_cast<UINT_PTR>(p) + 3) & ~UINT_PTR(3));
  auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(p);
  item->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  item->cx = 40;
  item->cy = 14;
  item->id = 100;
  p = reinterpret_cast<WORD*>(item + 1);
  *p++ = 0xFFFF;
  *p++ = 0x0080;  // button
  *p++ = 0;       // text
  *p++ = 0;       // creation data
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dlg, owner, &PlainDialogProc, 0);
}

// Also takes out a leftover WM_QUIT, which would otherwise end the next test's loop at once.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

struct LoopState {
  int idleCalls = 0;
  // Number of the idle call at which the callback ends the loop.
  int endAfterIdle = 1;
  std::vector<int> codes;
  int (*onIdle)(LoopState*) = nullptr;
};

int RecordingCallback(MSG*, int code, void* user) {
  auto* s = static_cast<LoopState*>(user);
  s->codes.push_back(code);
  if (code == QZMODAL_IDLE) {
    ++s->idleCalls;
    // A non-zero answer from the hook keeps the loop running; zero leaves the decision to the
    // count below.
    if (s->onIdle && s->onIdle(s)) return 1;
    // With endAfterIdle at 2, the first idle call gives 1 < 2 and goes on, and the second gives 2
    // < 2 and ends the loop.
    return s->idleCalls < s->endAfterIdle ? 1 : 0;
  }
  return 1;
}

class ModalLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    Drain();
    gReceived.clear();
  }
  void TearDown() override {
    app.ClearMouseHandler();
    app.SetHidingDialog(nullptr);
    Drain();
  }
  CQzApp app;
};

TEST_F(ModalLoop, DispatchesThenEndsWhenTheCallbackSaysSoAtIdle) {
  HWND w = MakeWindow();
  PostMessageW(w, WM_APP + 1, 0, 0);
  PostMessageW(w, WM_APP + 2, 0, 0);
  LoopState s;
  EXPECT_EQ(0, app.RunModalLoop(FALSE, &RecordingCallback, &s, 1));
  EXPECT_EQ((std::vector<UINT>{WM_APP + 1, WM_APP + 2}), gReceived);
  EXPECT_EQ(1, s.idleCalls);
  DestroyWindow(w);
}

TEST_F(ModalLoop, QuitEndsTheLoopAndIsNotPostedAgain) {
  PostQuitMessage(3);
  // The callback may be null. The loop returns 0 here, not the exit code 3 that was posted.
  EXPECT_EQ(0, app.RunModalLoop(FALSE, nullptr, nullptr, 1));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ModalLoop, PeekCodeZeroLeavesTheMessageQueued) {
  HWND w = MakeWindow();
  PostMessageW(w, WM_APP + 3, 0, 0);
  auto stopAtPeek = [](MSG*, int code, void*) { return code == QZMODAL_PEEK ? 0 : 1; };
  app.RunModalLoop(FALSE, stopAtPeek, nullptr, 1);
  EXPECT_TRUE(gReceived.empty());
  MSG msg;
  // The message can still be fetched, so the loop had only looked at it when the callback stopped
  // it.
  EXPECT_TRUE(PeekMessageW(&msg, w, WM_APP + 3, WM_APP + 3, PM_REMOVE));
  DestroyWindow(w);
}

TEST_F(ModalLoop, EscapeDuringCaptureCancelsTheDrag) {
  HWND w = MakeWindow();
  SetCapture(w);
  if (GetCapture() != w) GTEST_SKIP() << "no mouse capture on this display";
  PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  LoopState s;
  app.RunModalLoop(FALSE, &RecordingCallback, &s, 1);
  // The window procedure records key presses too, so this single entry shows that Escape was
  // replaced by the cancel message and not dispatched as well.
  EXPECT_EQ((std::vector<UINT>{WM_CANCELMODE}), gReceived);
  ReleaseCapture();
  DestroyWindow(w);
}

struct CountingHandler : CQzDragHandler {
  int idleCalls = 0;
  int messages = 0;
  int busyRounds = 0;
  // A null message marks an idle call, and returning TRUE there asks for another one.
  BOOL OnDragTick(MSG* msg) override {
    if (!msg) {
      ++idleCalls;
      return idleCalls <= busyRounds;
    }
    ++messages;
    return FALSE;
  }
};

TEST_F(ModalLoop, MouseHandlerIsCalledAgainWhileItWantsIdleTime) {
  CountingHandler handler;
  handler.busyRounds = 50;
  app.SetMouseHandler(&handler, 1234);
  EXPECT_EQ(&handler, app.GetMouseHandler());
  EXPECT_EQ(1234, handler.value);
  LoopState s;
  app.RunModalLoop(FALSE, &RecordingCallback, &s, 1);
  // Idle calls 1 to 50 return TRUE and call 51 returns FALSE; only then does the callback get its
  // own idle call.
  EXPECT_EQ(51, handler.idleCalls);
  EXPECT_EQ(1, s.idleCalls);
  app.ClearMouseHandler();
  EXPECT_EQ(nullptr, app.GetMouseHandler());
}

TEST_F(ModalLoop, MouseHandlerSeesAtMostOneMessagePerHundredMilliseconds) {
  HWND w = MakeWindow();
  CountingHandler handler;
  app.SetMouseHandler(&handler, 0);
  for (int i = 0; i < 3; ++i) PostMessageW(w, WM_APP + 10, i, 0);
  LoopState s;
  s.endAfterIdle = 2;
  // Static because the hook is a plain function pointer, so its lambda cannot capture a local
  // variable.
  static HWND target;
  target = w;
  s.onIdle = [](LoopState* st) {
    if (st->idleCalls == 1) {
      // The pause outlasts the 100 ms interval, so the first of the next three messages is due and
      // the two close behind it are not.
      Sleep(130);
      for (int i = 0; i < 3; ++i) PostMessageW(target, WM_APP + 11, i, 0);
    }
    return 0;
  };
  app.RunModalLoop(FALSE, &RecordingCallback, &s, 1);
  EXPECT_EQ(1, handler.messages);   // the first message after the pause, none of the early ones
  EXPECT_EQ(6u, gReceived.size());  // every message was still dispatched
  DestroyWindow(w);
}

TEST_F(ModalLoop, WheelOverAnotherThreadsWindowIsDropped) {
  HWND mine = MakeWindow(0, 0);
  HWND theirs = nullptr;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A window belongs to the thread that creates it, so this thread must also dispatch its messages
  // and destroy it.
  std::thread other([&] {
    theirs = MakeWindow(300, 300);
    SetEvent(ready);
    // With one handle in the wait, WAIT_OBJECT_0 + 1 means that messages have arrived; the done
    // event or a timeout ends the loop.
    while (MsgWaitForMultipleObjects(1, &done, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    DestroyWindow(theirs);
  });
  WaitForSingleObject(ready, 10000);
  // Windows of other test programs on the same desktop can cover either point.
  const bool located = WindowFromPoint(POINT{350, 350}) == theirs && WindowFromPoint(POINT{50, 50}) == mine;
  if (located) {
    // Both messages are posted to our own window, so only the screen point in lParam tells them
    // apart: 350,350 lies in the other window, 50,50 in ours.
    PostMessageW(mine, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(350, 350));
    PostMessageW(mine, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));
    LoopState s;
    app.RunModalLoop(FALSE, &RecordingCallback, &s, 1);
  }
  // The other thread and the handles are dealt with before the skip below, because GTEST_SKIP
  // returns from the test.
  SetEvent(done);
  other.join();
  CloseHandle(ready);
  CloseHandle(done);
  DestroyWindow(mine);
  if (!located) GTEST_SKIP() << "the windows cannot be found by point on this desktop";
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEWHEEL}), gReceived);  // only the one over our own window
}

TEST_F(ModalLoop, KeyboardNavigationGoesToTheInnermostHidingDialog) {
  HWND outer = MakeDialog(nullptr);
  HWND inner = MakeDialog(outer);
  ASSERT_NE(nullptr, outer);
  ASSERT_NE(nullptr, inner);
  HWND innerChild = GetDlgItem(inner, 100);
  ASSERT_NE(nullptr, innerChild);
  struct Seen {
    std::vector<std::pair<int, HWND>> events;
  } seen;
  auto callback = [](MSG* msg, int code, void* user) {
    auto* s = static_cast<Seen*>(user);
    if (code == QZMODAL_IDLE) return 0;
    // The peek call is left out so that a key press counts once, under the code that tells how it
    // was handled.
    if (msg && msg->message == WM_KEYDOWN && code != QZMODAL_PEEK) s->events.push_back({code, msg->hwnd});
    return 1;
  };
  app.SetHidingDialog(outer);
  // Follows the pattern of nested dialogs: remember the outer one, set the inner one while it is
  // up, then put the outer one back.
  const HWND saved = app.HidingDialog();
  app.SetHidingDialog(inner);
  PostMessageW(innerChild, WM_KEYDOWN, VK_TAB, 0);
  app.RunModalLoop(FALSE, callback, &seen, 1);
  app.SetHidingDialog(saved);
  PostMessageW(innerChild, WM_KEYDOWN, VK_TAB, 0);
  app.RunModalLoop(FALSE, callback, &seen, 1);
  ASSERT_EQ(2u, seen.events.size());
  EXPECT_EQ(QZMODAL_DIALOGMESSAGE, seen.events[0].first);  // handled by the inner dialog
  EXPECT_EQ(QZMODAL_DISPATCH, seen.events[1].first);       // the outer one does not own it
  EXPECT_EQ(outer, app.HidingDialog());
  DestroyWindow(inner);
  DestroyWindow(outer);
}

}  // namespace
