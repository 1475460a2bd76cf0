// The self-closing pop-up driven by real keys and clicks: which input closes
// it with which reason under which options, and what it leaves alone.
#include <gtest/gtest.h>

#include "ui/dialogtemplatebuilder.h"
#include "ui/popupdialog.h"
#include "ui/tests/propgridtestkit.h"

namespace {

constexpr int kEdit = 1001;

// A parent that counts the clicks reaching it.
class ClickParent {
 public:
  ClickParent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kClass, L"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, wc.hInstance, this);
  }
  // The window goes first: a window class cannot be unregistered while a window of it exists.
  // Unregistering lets the next case's ClickParent register the same name again.
  ~ClickParent() {
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  int clicks = 0;

 private:
  static constexpr const wchar_t* kClass = L"TavroPopupTestParent";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // CreateWindowExW hands over `this` in the creation data, and it is stored with the window
    // from here on. A message that arrives earlier finds a null pointer, hence the test of `self`
    // below.
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<ClickParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_LBUTTONDOWN) ++self->clicks;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

// A pop-up with one edit that counts the keys reaching the edit.
class EditPopup : public CQzHidingDialog {
 public:
  explicit EditPopup(DWORD options) : CQzHidingDialog(options) {}
  // Handles the initialisation itself and passes each other message to the base class, so the
  // closing behaviour under test stays that of CQzHidingDialog.
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      SetWindowPos(dialog, nullptr, 20, 20, 120, 30, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      MoveWindow(GetDlgItem(dialog, kEdit), 0, 0, 120, 30, FALSE);
      SetFocus(GetDlgItem(dialog, kEdit));
      // FALSE tells the dialog manager to leave the focus where it was just set; TRUE would let it
      // choose the control.
      return FALSE;
    }
    return CQzHidingDialog::DlgProc(dialog, message, wParam, lParam);
  }
};

enum class Act { Enter, Escape, Tab, ShiftTab, CtrlTab, ClickParent, Close7, Deactivate, Activate, ReleaseOnParent };

struct Case {
  const char* name;
  DWORD options;
  Act act;
  bool closes;
  // Compared when `closes` is true; a pop-up that stays open is ended by the test with 42 instead.
  int reason;
};

TEST(PopupDialog, InputAndOptionsDecideWhetherAndWhyItCloses) {
  const Case cases[] = {
      {"Enter closes", QZPOPUP_ENTER_CLOSES, Act::Enter, true, QZPOPUP_END_ENTER},
      {"Enter without its option stays", QZPOPUP_ESCAPE_CLOSES, Act::Enter, false, 0},
      {"Escape closes", QZPOPUP_ESCAPE_CLOSES, Act::Escape, true, QZPOPUP_END_ESCAPE},
      {"Escape without its option stays", QZPOPUP_ENTER_CLOSES, Act::Escape, false, 0},
      {"Tab closes", QZPOPUP_TAB_CLOSES, Act::Tab, true, QZPOPUP_END_TAB},
      {"Shift+Tab closes", QZPOPUP_TAB_CLOSES, Act::ShiftTab, true, QZPOPUP_END_SHIFTTAB},
      {"Ctrl+Tab never closes", QZPOPUP_TAB_CLOSES, Act::CtrlTab, false, 0},
      {"Tab without its option stays", QZPOPUP_ENTER_CLOSES, Act::Tab, false, 0},
      {"a click outside closes", 0, Act::ClickParent, true, QZPOPUP_END_OUTSIDE},
      {"a close request gives its reason", 0, Act::Close7, true, 7},
      {"switching away closes", 0, Act::Deactivate, true, QZPOPUP_END_OUTSIDE},
      {"coming back does not", 0, Act::Activate, false, 0},
      {"a release outside closes", 0, Act::ReleaseOnParent, true, QZPOPUP_END_OUTSIDE},
      {"a release with releases kept stays", QZPOPUP_RELEASES_STAY, Act::ReleaseOnParent, false, 0},
      {"the first release is let through", QZPOPUP_LET_ONE_RELEASE, Act::ReleaseOnParent, false, 0},
  };
  // Each case gets new objects, so no option, click count or end reason carries over. The pop-up
  // is declared after its parent and is therefore destroyed before it.
  for (const Case& c : cases) {
    ScriptApp app;
    ClickParent parent;
    EditPopup popup(c.options);
    DialogTemplateBuilder builder(WS_CHILD | WS_VISIBLE, 0);
    builder.AddItem(L"Edit", kEdit, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
    ASSERT_EQ(S_OK, popup.CreateIndirect(builder.Template(), parent.Window(), 0)) << c.name;
    HWND edit = GetDlgItem(popup.Window(), kEdit);
    bool openAfter = false;
    std::vector<ScriptApp::Step> steps;
    // The first step runs the pop-up's loop; the others play inside it while it is open.
    steps.push_back([&] { popup.Run(); });
    // A message posted to the queue is taken out by the loop that Run() is turning, which can look
    // at it before its target window does. A sent one would go straight to the window procedure
    // and miss that loop.
    steps.push_back([&] {
      switch (c.act) {
        case Act::Enter: PostKey(edit, VK_RETURN); break;
        case Act::Escape: PostKey(edit, VK_ESCAPE); break;
        case Act::Tab: PostKey(edit, VK_TAB); break;
        case Act::ShiftTab:
          // Shift stays down after this step, since the key is handled later; the next step clears
          // it.
          ShiftHeld::Set(0x80);
          PostKey(edit, VK_TAB);
          break;
        case Act::CtrlTab: {
          // The whole key table is read, changed in one place and written back, so the other keys
          // keep their state. 0x80 is the bit that marks a key as down.
          BYTE keys[256];
          GetKeyboardState(keys);
          keys[VK_CONTROL] = 0x80;
          SetKeyboardState(keys);
          PostKey(edit, VK_TAB);
          break;
        }
        case Act::ClickParent: PostClick(parent.Window(), 250, 150); break;
        // A number that is given as 7 has to come back from EndReason() as 7.
        case Act::Close7: popup.Close(7); break;
        // wParam 0 reports that the application is being left, 1 that it is active again; the same
        // message closes the pop-up in the first case and leaves it open in the second.
        case Act::Deactivate: PostMessageW(parent.Window(), QZWM_POPUP_ACTIVATEAPP, 0, 0); break;
        case Act::Activate: PostMessageW(parent.Window(), QZWM_POPUP_ACTIVATEAPP, 1, 0); break;
        case Act::ReleaseOnParent: PostMessageW(parent.Window(), WM_LBUTTONUP, 0, MAKELPARAM(250, 150)); break;
      }
    });
    // Runs after the input has been handled. The modifier keys are released so that the next case
    // starts without them, and the open state is read before Close(42), which ends Run() for the
    // cases that are expected to stay open.
    steps.push_back([&] {
      BYTE keys[256];
      GetKeyboardState(keys);
      keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
      SetKeyboardState(keys);
      openAfter = popup.IsOpen();
      if (openAfter) popup.Close(42);
    });
    app.Play(std::move(steps));
    EXPECT_FALSE(app.stuck) << c.name;
    EXPECT_EQ(c.closes, !openAfter) << c.name;
    // 42 shows that nothing had closed the pop-up before the test did: an earlier close would have
    // left its own reason.
    EXPECT_EQ(c.closes ? c.reason : 42, popup.EndReason()) << c.name;
    EXPECT_EQ(nullptr, app.HidingDialog()) << c.name;
    if (c.act == Act::ClickParent) EXPECT_EQ(1, parent.clicks) << "the click reaches the parent after the pop-up is gone";
  }
}

}  // namespace
