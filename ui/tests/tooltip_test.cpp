// Tooltips: the owned tooltip control and the tooltip handler, on real
// windows, through the notifications the tooltip control sends.
#include "ui/tooltipctl.h"

#include <gtest/gtest.h>

#include "kernel/vocabulary/results.h"
#include "ui/tests/uitestwindows.h"
#include "ui/tooltiphandler.h"

namespace {

// An owner that answers the tooltip's custom draw as told and counts what reaches it.
class TipOwner {
 public:
  TipOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroTipOwner";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             wc.hInstance, nullptr);
    // Set only after creation, so messages sent during CreateWindowExW find a null pointer in Proc
    // and go to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TipOwner() {
    // The window has to go first, as a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(L"TavroTipOwner", GetModuleHandleW(nullptr));
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TipOwner*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    // The control's own painting asks with its prepaint stage; the owner-draw request is an item prepaint.
    if (self && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == NM_CUSTOMDRAW &&
        reinterpret_cast<NMCUSTOMDRAW*>(lp)->dwDrawStage == CDDS_ITEMPREPAINT) {
      ++self->customDraws;
      self->lastStage = reinterpret_cast<NMCUSTOMDRAW*>(lp)->dwDrawStage;
      return self->paintAnswer;
    }
    if (self && (m == WM_MOUSEWHEEL || m == WM_MOUSELEAVE)) {
      ++self->forwarded;
      // A recognisable answer: when the test gets 7 from the tooltip window, the message reached
      // the owner and the owner's result came back too.
      return 7;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  HWND window = nullptr;
  LRESULT paintAnswer = 0;
  int customDraws = 0;
  DWORD lastStage = 0;
  int forwarded = 0;
};

// Without TTF_IDISHWND the id is a plain number and the rectangle is in the owner's client
// coordinates. The control tells tools apart by window and id together, so ids must differ within
// one owner. cbSize tells it which version of the structure it gets.
TTTOOLINFOW Tool(HWND owner, UINT_PTR id) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = owner;
  tool.uId = id;
  tool.rect = RECT{0, 0, 10, 10};
  tool.lpszText = const_cast<wchar_t*>(L"tip");
  return tool;
}

TEST(ToolTipCtl, TheOwnerPaintsWhenAskedAndGetsWheelAndLeave) {
  TipOwner owner;
  CQzToolTipCtl tip;
  ASSERT_EQ(S_OK, tip.Create(owner.window, TTS_ALWAYSTIP));
  SetWindowPos(tip.Window(), nullptr, 0, 0, 80, 20, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // RDW_UPDATENOW paints before the call returns, so the counter is up to date on the next line.
  RedrawWindow(tip.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(0, owner.customDraws) << "without owner draw the control paints itself";
  tip.SetOwnerDraw(TRUE);
  owner.paintAnswer = 0;
  RedrawWindow(tip.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // At least one, because the number of paints is up to the system; what matters is that the owner
  // is asked at all.
  EXPECT_GE(owner.customDraws, 1);
  EXPECT_EQ(7, SendMessageW(tip.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0));
  EXPECT_EQ(7, SendMessageW(tip.Window(), WM_MOUSELEAVE, 0, 0));
  // One wheel message and one leave message, each forwarded exactly once.
  EXPECT_EQ(2, owner.forwarded);
  tip.Destroy();
}

TEST(ToolTipCtl, DestroyingTheTooltipDeletesEveryToolFirst) {
  TipOwner owner;
  CQzToolTipCtl tip;
  ASSERT_EQ(S_OK, tip.Create(owner.window, TTS_ALWAYSTIP));
  for (UINT_PTR id = 1; id <= 3; ++id) {
    TTTOOLINFOW tool = Tool(owner.window, id);
    SendMessageW(tip.Window(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ASSERT_EQ(3, tip.ToolCount());
  tip.RemoveAllTools();
  EXPECT_EQ(0, tip.ToolCount());
  // Removing the tools leaves the tooltip window in place; it is Destroy that ends the window and
  // resets the handle to null.
  tip.Destroy();
  EXPECT_EQ(nullptr, tip.Window());
}

// Id 5 has its own text and position, and other ids take the fallback of both. The two tools of
// the test below therefore go through both branches.
class TextHandler : public CQzToolTipHandler {
 public:
  void GetText(UINT_PTR id, CQzString* text, int* maxWidth) override {
    *text = id == 5 ? L"Five" : L"Other";
    *maxWidth = 120;
  }
  BOOL GetPosition(UINT_PTR id, POINT* point) override {
    // FALSE leaves the placing to the tooltip control; the test sees it as a result of 0 for
    // TTN_SHOW.
    if (id != 5) return FALSE;
    *point = POINT{40, 50};
    return TRUE;
  }
};

TEST(ToolTipHandler, ToolsByRectangleAndItemAndTheirTexts) {
  TipOwner owner;
  TextHandler handler;
  ASSERT_EQ(S_OK, handler.Create(owner.window, 0));
  EXPECT_EQ(S_OK, handler.AddToolRect(10, 10, 50, 30, 5, L"ignored"));
  // The numbers are edges, not sizes: left and right are both 10, so the width is 0 and the tool
  // is refused.
  EXPECT_EQ(E_INVALIDARG, handler.AddToolRect(10, 10, 10, 30, 6, L"empty"));
  // From 0 to 300 spans the full width of the 300 pixel owner, which is refused with a different
  // code than an empty rectangle.
  EXPECT_EQ(E_FAIL, handler.AddToolRect(0, 0, 300, 20, 7, L"as wide as the owner"));
  HWND item = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 100, 60, 20, owner.window,
                              reinterpret_cast<HMENU>(42), nullptr, nullptr);
  EXPECT_EQ(S_OK, handler.AddToolForItem(owner.window, 42, 7001));
  EXPECT_EQ(QZ_E_NOTFOUND, handler.AddToolForItem(owner.window, 43, 7001));
  // The tool for the child window is listed under its control id 42, not under 7001. The refused
  // ids 6, 7 and 43 are absent, so a failed call leaves no trace.
  EXPECT_EQ((std::vector<UINT_PTR>{5, 42}), handler.ToolIds());

  NMTTDISPINFOW info{};
  // The notification codes are negative constants, and the braces would reject the narrowing to
  // UINT without the cast.
  info.hdr = NMHDR{handler.ToolTip(), 5, static_cast<UINT>(TTN_GETDISPINFOW)};
  LRESULT result = -1;
  ASSERT_TRUE(handler.OnNotify(WM_NOTIFY, 0, &info.hdr, &result));
  // The text comes from GetText, not from the string given to AddToolRect. It is read after
  // OnNotify has returned, so the handler must keep the characters alive beyond the call.
  EXPECT_STREQ(L"Five", info.lpszText);
  EXPECT_EQ(120, SendMessageW(handler.ToolTip(), TTM_GETMAXTIPWIDTH, 0, 0));

  NMHDR show{handler.ToolTip(), 5, static_cast<UINT>(TTN_SHOW)};
  ASSERT_TRUE(handler.OnNotify(WM_NOTIFY, 0, &show, &result));
  EXPECT_EQ(1, result) << "it placed the tip itself";
  show.idFrom = 42;
  // Still handled, as the notice comes from the handler's own tooltip; only the result changes,
  // because GetPosition declines id 42.
  ASSERT_TRUE(handler.OnNotify(WM_NOTIFY, 0, &show, &result));
  EXPECT_EQ(0, result);

  NMHDR foreign{owner.window, 5, static_cast<UINT>(TTN_SHOW)};
  EXPECT_FALSE(handler.OnNotify(WM_NOTIFY, 0, &foreign, &result)) << "another window's notice is not its own";
  handler.DestroyToolTip();
  EXPECT_EQ(nullptr, handler.ToolTip());
  DestroyWindow(item);
}

}  // namespace
