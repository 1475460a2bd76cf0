/*
 * Runs the modal loop and the in-place edit for real on the test's own thread and checks how each
 * one ends. Both calls block, so a test first fills a list of steps and starts a thread timer; the
 * blocked call's own message loop then dispatches the ticks, and each tick runs the next step.
 * Steps are plain function pointers, so they share windows and results with the test through
 * globals or static locals. The list and its index must be set before the timer starts.
 */
#include "shell/frame/modalloop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/frame/mainloop.h"

namespace {

const wchar_t kModalClass[] = L"Tavro.Test.Modal";
const wchar_t kOtherClass[] = L"Tavro.Test.Other";
// Differs from the other results used here (0, 1, 5, 42), so a 7 can only come from the IDCANCEL
// branch.
constexpr int kCancelResult = 7;
constexpr UINT_PTR kActTimer = 0x5151;
constexpr int kEditId = 321;

// The modal window answers IDCANCEL by closing with kCancelResult.
LRESULT CALLBACK ModalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    App_CloseDialogOrHide(window, kCancelResult);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// What the timer does inside the running loop.
std::vector<void (*)()> g_steps;
// Index of the next step; a test that runs several loops sets it back to 0 before each further
// one.
size_t g_next = 0;
// May hold the handle of a window already destroyed, hence the IsWindow checks before it is used.
HWND g_modal = nullptr;
HWND g_parent = nullptr;
int g_nestedResult = 0;

// One step per tick, so messages posted by one step can be handled before the next. The index
// moves on before the step is called, so a tick arriving inside a step would not run that step
// again. Ticks past the end do nothing.
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_steps.size()) g_steps[g_next++]();
}

// Looked up at the time of the step, because the edit control exists only while the in-place edit
// runs; null afterwards.
HWND EditOf() { return GetDlgItem(g_parent, kEditId); }

// Posted, not sent, so that keys and characters pass through the running loop in the order they
// were queued. The 1 is the repeat count.
void PostKey(HWND window, UINT key) { PostMessageW(window, WM_KEYDOWN, key, 1); }
void PostText(HWND window, const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) PostMessageW(window, WM_CHAR, *c, 1);
}

class ModalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ModalProc;
    wc.hInstance = instance;
    wc.lpszClassName = kModalClass;
    // Runs before each test, but these two classes stay registered, so later calls fail harmlessly
    // and the result is not checked.
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kOtherClass;
    RegisterClassW(&wc);
    other = CreateWindowW(kOtherClass, L"", WS_OVERLAPPED | WS_VISIBLE, 400, 400, 100, 100, nullptr, nullptr,
                          instance, nullptr);
    // A drop-down list's class of our own: the system's list takes the focus on a press.
    wc.lpszClassName = L"ComboLBox";
    RegisterClassW(&wc);
    dropDown = CreateWindowW(L"ComboLBox", L"", WS_POPUP | WS_VISIBLE, 600, 400, 50, 50, nullptr, nullptr, instance,
                             nullptr);
    g_parent = CreateWindowW(kModalClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             instance, nullptr);
    ASSERT_TRUE(other && g_parent);
    g_steps.clear();
    g_next = 0;
  }
  void TearDown() override {
    KillTimer(nullptr, timer);
    // The loop may have destroyed its window already. The drop-down window must go before its
    // class can be unregistered.
    for (HWND w : {other, dropDown, g_parent, g_modal}) {
      if (w && IsWindow(w)) DestroyWindow(w);
    }
    g_modal = nullptr;
    // Our "ComboLBox" would stand in for the system's in every later combo box
    // of this process.
    UnregisterClassW(L"ComboLBox", GetModuleHandleW(nullptr));
    // Empties the thread's queue so that leftover keys, clicks or ticks don't reach the next test.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND MakeModal() {
    g_modal = CreateWindowW(kModalClass, L"modal", WS_POPUP | WS_VISIBLE, 10, 10, 100, 60, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetFocus(g_modal);
    return g_modal;
  }
  // Without a window the system ignores the requested id and returns a new one, which is needed to
  // kill the timer.
  void StartSteps() { timer = SetTimer(nullptr, 0, 10, &RunStep); }

  HWND other = nullptr;
  HWND dropDown = nullptr;
  UINT_PTR timer = 0;
};

// A button press outside the pop-up window, as the user's click arrives.
void PressAt(HWND target, POINT screen) {
  // The real cursor moves too, so its position agrees with the coordinates in the message.
  SetCursorPos(screen.x, screen.y);
  POINT client = screen;
  ScreenToClient(target, &client);
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
}

TEST_F(ModalLoopTest, PopUpPressesEndCancelOrKeepTheLoopByWhereTheyLand) {
  struct Case {
    const char* name;
    bool onDropDown;
    RECT cancelRect;  // screen coordinates; the other window lies at (400, 400)
    int expected;
    bool cancelPressed;
  } cases[] = {
      {"outside ends with 1", false, {0, 0, 1, 1}, 1, false},
      {"cancel rectangle cancels", false, {400, 400, 450, 450}, kCancelResult, true},
      {"drop-down list keeps it open", true, {0, 0, 1, 1}, 5, false},
  };
  // The other window lies at (400, 400), so the press lands at (410, 410): outside {0, 0, 1, 1},
  // giving 1, but inside {400, 400, 450, 450}, giving 7 through IDCANCEL. The drop-down list is
  // pressed at (610, 410), the loop goes on, and the second step ends it with 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND modal = MakeModal();
    // Static, because a lambda that captures nothing can still read it.
    static bool onDropDown;
    onDropDown = c.onDropDown;
    g_steps = {[] {
                 HWND target = onDropDown ? FindWindowW(L"ComboLBox", nullptr) : FindWindowW(kOtherClass, nullptr);
                 RECT r;
                 GetWindowRect(target, &r);
                 PressAt(target, POINT{r.left + 10, r.top + 10});
               },
               [] {
                 // Still running after a press on the drop-down list: end it as the window would.
                 if (IsWindow(g_modal)) App_CloseDialogOrHide(g_modal, 5);
               }};
    g_next = 0;
    StartSteps();
    BOOL pressed = FALSE;
    const int result = App_RunModalLoop(modal, TRUE, FALSE, &c.cancelRect, &pressed, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(pressed != FALSE, c.cancelPressed);
    EXPECT_FALSE(IsWindow(modal)) << "the loop destroys its window";
    EXPECT_EQ(App_GetModalWindow(), nullptr);
  }
}

TEST_F(ModalLoopTest, AWindowHiddenOrClosedEndsWithItsResultAndASecondLoopIsRefused) {
  HWND modal = MakeModal();
  g_steps = {[] {
               // A loop inside the running one is refused at once.
               HWND second = CreateWindowW(kModalClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
               // Kept in a global that starts at 0 and is checked once the outer loop has
               // returned.
               g_nestedResult = App_RunModalLoop(second, FALSE, FALSE, nullptr, nullptr, nullptr);
               DestroyWindow(second);
             },
             [] { App_CloseDialogOrHide(g_modal, 42); }};
  StartSteps();
  EXPECT_EQ(App_RunModalLoop(modal, FALSE, FALSE, nullptr, nullptr, g_parent), 42);
  EXPECT_EQ(g_nestedResult, -1);
  // The window passed as the last argument has the focus after the loop.
  EXPECT_EQ(GetFocus(), g_parent);

  // Hidden by its own code without a result: the stored result, 0.
  modal = MakeModal();
  g_steps = {[] { ShowWindow(g_modal, SW_HIDE); }};
  g_next = 0;
  StartSteps();
  EXPECT_EQ(App_RunModalLoop(modal, FALSE, FALSE, nullptr, nullptr, nullptr), 0);
}

TEST_F(ModalLoopTest, InPlaceEditAcceptsCancelsAndReportsTheEndingKey) {
  struct Case {
    const char* name;
    void (*act)();
    int expectedRun;        // InPlaceEdit_Run
    const wchar_t* text;    // afterwards
  } cases[] = {
      {"Enter accepts the typed text",
       [] {
         PostText(EditOf(), L"new");
         PostKey(EditOf(), VK_RETURN);
       },
       INPLACE_ACCEPTED, L"new"},
      {"Escape cancels and keeps the buffer",
       [] {
         PostText(EditOf(), L"zzz");
         PostKey(EditOf(), VK_ESCAPE);
       },
       INPLACE_CANCELLED, L"old"},
      {"a click elsewhere accepts",
       [] {
         PostText(EditOf(), L"clicked");
         PostMessageW(FindWindowW(kOtherClass, nullptr), WM_LBUTTONDOWN, MK_LBUTTON, 0);
       },
       INPLACE_ACCEPTED, L"clicked"},
      {"Tab accepts", [] { PostKey(EditOf(), VK_TAB); }, INPLACE_ACCEPTED, L"old"},
  };
  const RECT cell{10, 10, 200, 40};
  // The expected "new", not "oldnew", means that typing replaces the initial text. Tab with
  // nothing typed accepts "old" unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wchar_t text[16] = L"old";
    g_steps = {c.act};
    g_next = 0;
    StartSteps();
    EXPECT_EQ(InPlaceEdit_Run(g_parent, kEditId, &cell, 100, text, 16, 0), c.expectedRun);
    KillTimer(nullptr, timer);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(EditOf(), nullptr) << "the edit control is gone";
  }
}

TEST_F(ModalLoopTest, InPlaceEditExReportsKeysAndAllowsArrowsOnlyWhenAsked) {
  struct Case {
    const char* name;
    int keyIn;
    UINT press;
    int expected;
    int keyOut;
  } cases[] = {
      {"Up ends when arrows are allowed", 1, VK_UP, 0, VK_UP},
      {"Up is an ordinary key otherwise; Enter ends", 0, VK_UP, 0, VK_RETURN},
      {"Escape cancels", 0, VK_ESCAPE, 1, VK_ESCAPE},
      {"Tab", 0, VK_TAB, 0, VK_TAB},
  };
  // The key argument works both ways: nonzero on entry lets arrows end the edit, and on return it
  // holds the ending key. With 0, Up leaves the edit open and the second step's Enter ends it, so
  // VK_RETURN comes back.
  const RECT cell{10, 10, 200, 40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static UINT press;
    press = c.press;
    wchar_t text[8] = L"abc";
    g_steps = {[] { PostKey(EditOf(), press); }, [] {
                 // Posting to a null window would put the key in the thread's own queue, so this
                 // is skipped once the edit has ended.
                 if (EditOf()) PostKey(EditOf(), VK_RETURN);
               }};
    g_next = 0;
    StartSteps();
    int key = c.keyIn;
    EXPECT_EQ(InPlaceEdit_RunEx(g_parent, kEditId, &cell, 100, text, 8, 0, &key), c.expected);
    KillTimer(nullptr, timer);
    EXPECT_EQ(key, c.keyOut);
  }
  // The text limit is the buffer less its terminator: a long paste is cut, never overrun.
  wchar_t small[4] = L"ab";
  // Six characters are typed into a buffer of four: three fit beside the terminator. Only the
  // length is checked.
  g_steps = {[] {
    PostText(EditOf(), L"123456");
    PostKey(EditOf(), VK_RETURN);
  }};
  g_next = 0;
  StartSteps();
  int key = 0;
  EXPECT_EQ(InPlaceEdit_RunEx(g_parent, kEditId, &cell, 100, small, 4, 0, &key), 0);
  EXPECT_EQ(lstrlenW(small), 3);
}

}  // namespace
