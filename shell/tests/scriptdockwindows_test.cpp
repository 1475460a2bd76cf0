// The program's treatment of a script's tool window, driven by a control of
// the test's own over the script objects' IDispatch: the control is told of
// each stage, a control that keeps its window open makes WM_CLOSE do
// nothing, the child fills the client area, a floating window activates on a
// client click (a docked one does not), the fit-to-content message takes the control's size, the
// script window (17) opens floating at 745 x 350 over the frame, and a
// control refusing its window leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "scripting/application.h"
#include "scripting/dockwindows/dockcontrol.h"
#include "scripting/objectbase.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"
#include "shell/frame/scriptdockwindows.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

// Most cases open their window under this kind; 17 is used only where the script window's own
// defaults matter. The fixture cleans up after both.
constexpr int kTestKind = 599;

// What the control answers and what it heard.
struct ControlScript {
  // An HRESULT: 0 accepts the window, and a failure such as E_ACCESSDENIED makes the host's Create
  // give E_FAIL.
  LONG attach = 0;         // Attach's answer
  LONG created = 0;        // WindowCreated's answer
  LONG mayClose = 0;       // 1 keeps the window open
  LONG preferred = 0;      // PreferredSize's answer
  int width = 0, height = 0;  // the size PreferredSize sets
  // Member names in the order they were called, so front() and back() tell which stage came first
  // and last.
  std::vector<std::wstring> heard;
  // A counted reference taken in Attach. Whoever releases it early must set it to null, or
  // TearDown releases it a second time.
  IDispatch* dockWindow = nullptr;
};

// Borrows the ControlScript without owning it, so the script must outlive every reference to the
// control. The fixture's member does, because TearDown destroys the windows first.
class TestControl final : public ScriptObject {
 public:
  explicit TestControl(ControlScript* script) : ScriptObject(nullptr), script_(script) {}

 protected:
  // The ids run on from kFirstMemberId without gaps, and Call uses that to index its names. A new
  // member needs the same position here and in kNames.
  enum : DISPID { kAttach = kFirstMemberId, kCreated, kMayClose, kPreferred, kMoved, kParent, kDestroyed };
  const ScriptMember* Members(int* count) const override {
    static constexpr ScriptMember kMembers[] = {
        {L"Attach", kAttach},   {L"WindowCreated", kCreated}, {L"MayClose", kMayClose},
        {L"PreferredSize", kPreferred}, {L"Moved", kMoved}, {L"ParentChanged", kParent},
        {L"Destroyed", kDestroyed}};
    *count = static_cast<int>(std::size(kMembers));
    return kMembers;
  }
  HRESULT Call(DISPID id, WORD, const ScriptArgs& args, VARIANT* result) override {
    static const wchar_t* const kNames[] = {L"Attach", L"WindowCreated", L"MayClose", L"PreferredSize",
                                            L"Moved", L"ParentChanged", L"Destroyed"};
    // Recorded before any answer is given, so a refused call is counted too.
    script_->heard.push_back(kNames[id - kFirstMemberId]);
    switch (id) {
      case kAttach:
        // A second Attach on the same script replaces the window object instead of leaking the
        // first.
        if (script_->dockWindow) script_->dockWindow->Release();
        args.Object(0, &script_->dockWindow);
        return ScriptResult_Long(result, script_->attach);
      case kCreated:
        return ScriptResult_Long(result, script_->created);
      case kMayClose:
        return ScriptResult_Long(result, script_->mayClose);
      case kPreferred: {
        IDispatch* size = nullptr;
        // The size travels back through the properties of the object passed in, while the return
        // value only says whether it counts. Unlike Attach, the reference is dropped here once the
        // values are set.
        if (SUCCEEDED(args.Object(0, &size))) {
          PutLong(size, L"Width", script_->width);
          PutLong(size, L"Height", script_->height);
          size->Release();
        }
        return ScriptResult_Long(result, script_->preferred);
      }
    }
    // Moved, ParentChanged and Destroyed get here: they are only recorded.
    return S_OK;
  }

 private:
  // Sets a property by name as a script would. An object without that name is left alone.
  static void PutLong(IDispatch* object, const wchar_t* name, LONG value) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return;
    VARIANT arg;
    arg.vt = VT_I4;
    arg.lVal = value;
    // IDispatch wants the new value of a property put passed as a named argument with this id,
    // hence one argument and one named argument below.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &put, 1, 1};
    object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  ControlScript* script_;
};

class ScriptDockWindowsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    root_ = ScriptRoot::Create();
    ASSERT_NE(root_, nullptr);
    ForgetLayouts();
  }
  // Every case starts from the windows' default places.
  static void ForgetLayouts() {
    HQZMETRIC key = nullptr;
    if (!g_appState.applicationKey || FAILED(QzMetric_OpenSubKey(g_appState.applicationKey, L"Script Windows", &key))) {
      return;
    }
    for (int kind : {kTestKind, 17}) QzDeleteMetric(key, kind);
    QzMetric_Close(key);
  }
  // The order matters: windows go while the root and frame still exist, and the layouts are
  // deleted after them, so a place written while a window closes does not reach the next case.
  void TearDown() override {
    for (int kind : {kTestKind, 17}) {
      // DestroyWindow sends no WM_CLOSE, so a control still answering 1 to MayClose cannot hold up
      // the clean-up.
      if (DockWindow* w = DockManager_FindKind(Frame_GetContext()->docks, kind)) DestroyWindow(w->window);
    }
    if (script_.dockWindow) script_.dockWindow->Release();
    root_->Release();
    ForgetLayouts();
    FrameTest::TearDown();
  }
  // Gives up each of its own references, so afterwards the objects live only through the dock
  // window and what the control kept. That lets the cases compare LiveCount.
  HRESULT Make(int kind = kTestKind, bool modal = false) {
    auto* object = new TestControl(&script_);
    ScriptDockControl* control = nullptr;
    HRESULT hr = ScriptDockControl::Create(root_, object, &control);
    object->Release();
    if (FAILED(hr)) return hr;
    IDispatch* window = nullptr;
    hr = ScriptDockWindows_Host()->Create(root_, control, L"Test Tool", kind, modal, &window);
    control->Release();
    // S_FALSE, the answer for a window already open, counts as success, so a window object is
    // expected then as well.
    EXPECT_EQ(window != nullptr, SUCCEEDED(hr));
    if (window) window->Release();
    return hr;
  }
  DockWindow* Window(int kind = kTestKind) const { return DockManager_FindKind(Frame_GetContext()->docks, kind); }
  int Heard(const wchar_t* name) const {
    int count = 0;
    for (const std::wstring& h : script_.heard) count += h == name;
    return count;
  }
  static void Pump() {
    MSG msg;
    // The inner loop empties the queue; the further rounds pick up messages that arrive just after
    // it ran dry.
    for (int round = 0; round < 3; ++round)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }

  ControlScript script_;
  ScriptRoot* root_ = nullptr;
};

TEST_F(ScriptDockWindowsTest, AControlThatKeepsItsWindowOpenMakesCloseDoNothingUntilItLetsGo) {
  // Taken after SetUp, so the root is in both counts and only this case's objects can make a
  // difference.
  const LONG objectsBefore = ScriptObject::LiveCount();
  script_.mayClose = 1;
  ASSERT_EQ(Make(), S_OK);
  DockWindow* w = Window();
  ASSERT_NE(w, nullptr);
  const HWND window = w->window;
  EXPECT_EQ(script_.heard.front(), L"Attach");
  EXPECT_EQ(Heard(L"WindowCreated"), 1);
  ASSERT_NE(script_.dockWindow, nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(Heard(L"MayClose"), 1);
  EXPECT_EQ(Heard(L"Destroyed"), 0);
  script_.mayClose = 0;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Heard(L"Destroyed"), 1);
  EXPECT_EQ(script_.heard.back(), L"Destroyed");
  EXPECT_EQ(Window(), nullptr);
  // The window object the control kept answers S_FALSE now, and reads say the window is gone.
  DISPID id = 0;
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"Activate")};
  ASSERT_EQ(script_.dockWindow->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
  DISPPARAMS none{};
  EXPECT_EQ(script_.dockWindow->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_FALSE);
  // The test's own reference has to go before the count, since it alone keeps the window object
  // alive.
  script_.dockWindow->Release();
  script_.dockWindow = nullptr;
  EXPECT_EQ(ScriptObject::LiveCount(), objectsBefore) << "objects kept after the window went";
}

TEST_F(ScriptDockWindowsTest, TheChildFillsTheClientAreaAndAFloatingWindowActivatesOnAClientClickADockedOneNot) {
  ASSERT_EQ(Make(), S_OK);
  DockWindow* w = Window();
  ASSERT_NE(w, nullptr);
  // Created as a popup without an owner, so the parent found below can only come from
  // SetChildWindow.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // SetChildWindow through the control's window object.
  DISPID id = 0;
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"SetChildWindow")};
  ASSERT_EQ(script_.dockWindow->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
  VARIANT arg;
  arg.vt = VT_I8;
  arg.llVal = reinterpret_cast<INT_PTR>(child);
  DISPPARAMS params{&arg, nullptr, 1, 0};
  ASSERT_EQ(script_.dockWindow->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(GetParent(child), w->window);
  MoveWindow(w->window, 50, 60, 420, 300, TRUE);
  Pump();
  RECT client{}, inner{};
  GetClientRect(w->window, &client);
  GetWindowRect(child, &inner);
  // Maps both corners from screen to client coordinates. The client area starts at 0,0, so its
  // right and bottom compare directly.
  MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&inner), 2);
  EXPECT_EQ(inner.left, 0);
  EXPECT_EQ(inner.top, 0);
  EXPECT_EQ(inner.right, client.right);
  EXPECT_EQ(inner.bottom, client.bottom);
  // Floating: a press in the client area activates it.
  SetActiveWindow(Frame_GetWindow());
  // The low word is the hit test and the high word the mouse message, as Windows sends them for a
  // real press.
  EXPECT_EQ(SendMessageW(w->window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(w->window),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_ACTIVATE);
  EXPECT_EQ(GetActiveWindow(), w->window);
  // Docked, the control hears of its new parent and the child stays inside.
  const int parentsHeard = Heard(L"ParentChanged");
  ASSERT_EQ(DockWindow_DockAt(w, DockWordA(0, 0), DockWordB(0, 0, 0, true), nullptr), 1);
  // Compared with the count before docking, because the control may have heard of a parent
  // already.
  EXPECT_GT(Heard(L"ParentChanged"), parentsHeard);
  EXPECT_EQ(GetParent(child), w->window);
  // Docked, a press in the client area leaves the frame active.
  SetActiveWindow(Frame_GetWindow());
  // The wParam names the top-level window, which is the frame now that the tool window is docked.
  SendMessageW(w->window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Frame_GetWindow()),
               MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(GetActiveWindow(), Frame_GetWindow());
}

TEST_F(ScriptDockWindowsTest, FitToContentTakesTheControlsSize) {
  script_.preferred = 0;
  script_.width = 300;
  script_.height = 200;
  ASSERT_EQ(Make(), S_OK);
  DockWindow* w = Window();
  ASSERT_NE(w, nullptr);
  SendMessageW(w->window, kDockFitToContentMessage, 0, 0);
  RECT client{};
  GetClientRect(w->window, &client);
  // The size applies to the client area, not to the outer window with its caption and borders.
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  // A size of nothing changes nothing.
  script_.width = 0;
  // The height is still 200, so one zero dimension is enough for the request to be ignored.
  SendMessageW(w->window, kDockFitToContentMessage, 0, 0);
  GetClientRect(w->window, &client);
  EXPECT_EQ(client.right, 300);
}

TEST_F(ScriptDockWindowsTest, TheScriptWindowWithoutAStoredSizeFloatsAt745By350OverTheFrame) {
  // SetUp has deleted any stored layout for 17, so the default size applies.
  ASSERT_EQ(Make(17), S_OK);
  DockWindow* w = Window(17);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(DockWindow_IsDocked(w));
  RECT r{};
  GetWindowRect(w->window, &r);
  // Measured on the outer window, unlike the fit-to-content size.
  EXPECT_EQ(r.right - r.left, 745);
  EXPECT_EQ(r.bottom - r.top, 350);
  // Made again while open: the open one is activated.
  EXPECT_EQ(Make(17), S_FALSE);
}

TEST_F(ScriptDockWindowsTest, AControlRefusingItsWindowLeavesNothingBehind) {
  struct Case {
    LONG attach, created;
    bool modal;
    HRESULT expected;
  };
  // The first case is refused at Attach, the others at WindowCreated, once modeless and once
  // modal. The control's own code is not passed on: E_ACCESSDENIED and E_ABORT both come out as
  // E_FAIL.
  const Case cases[] = {{E_ACCESSDENIED, 0, false, E_FAIL}, {0, E_ABORT, false, E_FAIL}, {0, E_ABORT, true, E_FAIL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attach << " " << c.created << " " << c.modal);
    const LONG objectsBefore = ScriptObject::LiveCount();
    // Overwrites the pointer without releasing it, which works because each round ends with
    // dockWindow released and null.
    script_ = ControlScript{};
    script_.attach = c.attach;
    script_.created = c.created;
    EXPECT_EQ(Make(kTestKind, c.modal), c.expected);
    EXPECT_EQ(Window(), nullptr);
    // A refused window is not reported as destroyed, even when the control had already accepted
    // Attach.
    EXPECT_EQ(Heard(L"Destroyed"), 0);
    if (script_.dockWindow) script_.dockWindow->Release();
    script_.dockWindow = nullptr;
    EXPECT_EQ(ScriptObject::LiveCount(), objectsBefore);
  }
}

}  // namespace
