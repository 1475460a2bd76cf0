// The toolbar wrapper and the toolbar helpers, driven with real clicks and
// messages on real windows.
#include "ui/toolbars/toolbarwrapper.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/results.h"
#include "ui/tests/fakeskinlook.h"
#include "ui/tests/uitestwindows.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

constexpr UINT kWrapperId = 900, kOpen = 5001, kSave = 5002, kPlain = 5003;
// String ids, carried in the iString field of a button; the toolbar code turns them into the texts
// "Open" and "Save all".
constexpr INT_PTR kOpenText = 7001, kSaveText = 7002;

// Looks the button up by command id, not by index. The buffer starts zeroed, so a button without
// text gives an empty string.
std::wstring ButtonText(HWND toolbar, UINT command) {
  wchar_t text[64] = {};
  SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(text));
  return text;
}

// Gives each test a wrapper with three buttons under a recording parent. The toolbar is a child of
// the wrapper, and the wrapper a child of the parent, so whatever the parent records has passed
// through the wrapper. A test that replaces or destroys these windows must update the members,
// because TearDown uses them.
class ToolbarWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    buttons_[0] = {0, static_cast<int>(kOpen), TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT, {}, 0, kOpenText};
    buttons_[1] = {0, static_cast<int>(kSave), TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT, {}, 0, kSaveText};
    buttons_[2] = {0, static_cast<int>(kPlain), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1};
    wrapper_ = ToolbarWrapper_Create(parent_.Window(), kWrapperId, buttons_, 3, &tooltip_);
    ASSERT_TRUE(wrapper_);
    SetWindowLongPtrW(wrapper_, GWLP_ID, kWrapperId);
    // The width of 300 is what the toolbar is later expected to fill.
    SetWindowPos(wrapper_, nullptr, 0, 0, 300, 30, SWP_NOZORDER);
    toolbar_ = ToolbarWrapper_GetToolbar(wrapper_);
    ASSERT_TRUE(toolbar_);
  }
  void TearDown() override {
    // The inner toolbar is destroyed before its wrapper, and both before the class is
    // unregistered, which fails while a window of the class exists. The checks cover a SetUp that
    // stopped early and tests that cleared the handles.
    if (toolbar_ && IsWindow(toolbar_)) Toolbar_Destroy(toolbar_);
    if (wrapper_) DestroyWindow(wrapper_);
    ToolbarWrapper_UnregisterClass();
  }
  void ClickButton(HWND toolbar, UINT command) {
    RECT r{};
    // A failed ASSERT leaves only this helper, so the calling test goes on without the click and
    // fails at its own checks.
    ASSERT_EQ(S_OK, Toolbar_GetButtonRect(toolbar, command, &r)) << command;
    ClickAt(toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  RecordingParent parent_;
  TBBUTTON buttons_[3]{};
  HWND wrapper_ = nullptr, toolbar_ = nullptr, tooltip_ = nullptr;
};

TEST_F(ToolbarWrapperTest, ToolbarMessagesSentToTheWrapperReachTheToolbar) {
  EXPECT_EQ(3, SendMessageW(wrapper_, TB_BUTTONCOUNT, 0, 0));
  EXPECT_EQ(1, SendMessageW(wrapper_, TB_COMMANDTOINDEX, kSave, 0));
  // QZTBW_GETTOOLBARLONG is answered for the inner toolbar, with the index to read in wParam. Only
  // the bits of kToolbarStyle are compared, as the window also carries others such as WS_CHILD.
  const DWORD style = static_cast<DWORD>(SendMessageW(wrapper_, QZTBW_GETTOOLBARLONG, GWL_STYLE, 0));
  EXPECT_EQ(kToolbarStyle, style & kToolbarStyle);
  EXPECT_EQ(kToolbarExStyle, static_cast<DWORD>(SendMessageW(toolbar_, TB_GETEXTENDEDSTYLE, 0, 0)));
  EXPECT_EQ(tooltip_, reinterpret_cast<HWND>(SendMessageW(toolbar_, TB_GETTOOLTIPS, 0, 0)));
  ASSERT_TRUE(tooltip_);
  EXPECT_TRUE(GetWindowLongW(tooltip_, GWL_STYLE) & TTS_ALWAYSTIP);
  // The toolbar fills the wrapper.
  RECT r;
  GetWindowRect(toolbar_, &r);
  EXPECT_EQ(300, r.right - r.left);
}

TEST_F(ToolbarWrapperTest, StringIdsShowTheirTextAndMinusOneShowsNone) {
  EXPECT_EQ(L"Open", ButtonText(toolbar_, kOpen));
  EXPECT_EQ(L"Save all", ButtonText(toolbar_, kSave));
  EXPECT_EQ(L"", ButtonText(toolbar_, kPlain));
}

TEST_F(ToolbarWrapperTest, ClicksReachTheParentAsCommandsAndNotificationsFromTheWrapper) {
  EXPECT_FALSE(parent_.notifies.empty()) << "the toolbar's creation notices arrive too";
  ClickButton(toolbar_, kSave);
  ASSERT_EQ(1u, parent_.commands.size());
  EXPECT_EQ(kSave, LOWORD(parent_.commands[0]));
  bool sawClick = false;
  for (const RecordedNotify& n : parent_.notifies) {
    // No recorded notification may name the inner toolbar: the wrapper has to put itself in as the
    // sender of each one, not just of the click.
    EXPECT_NE(toolbar_, n.from) << "code " << static_cast<int>(n.code);
    if (n.code == static_cast<UINT>(NM_CLICK)) {
      sawClick = true;
      EXPECT_EQ(wrapper_, n.from);
    }
  }
  EXPECT_TRUE(sawClick);
}

TEST_F(ToolbarWrapperTest, AfterMovingToAFloatingWindowCommandsArriveThere) {
  RecordingParent floating;
  HWND moved = wrapper_;
  // The wrapper window itself survives the move, but its toolbar is made again under a new handle,
  // with the same buttons, texts and tooltip control. Callers therefore have to fetch the toolbar
  // again afterwards.
  EXPECT_EQ(1, ToolbarWrapper_SetParent(&moved, &tooltip_, floating.Window()));
  EXPECT_EQ(wrapper_, moved);
  EXPECT_EQ(floating.Window(), GetParent(wrapper_));
  HWND fresh = ToolbarWrapper_GetToolbar(wrapper_);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(IsWindow(toolbar_));
  toolbar_ = fresh;
  EXPECT_EQ(3, SendMessageW(fresh, TB_BUTTONCOUNT, 0, 0));
  EXPECT_EQ(L"Save all", ButtonText(fresh, kSave));
  EXPECT_EQ(tooltip_, reinterpret_cast<HWND>(SendMessageW(fresh, TB_GETTOOLTIPS, 0, 0)));
  ClickButton(fresh, kOpen);
  ASSERT_EQ(1u, floating.commands.size());
  EXPECT_EQ(kOpen, LOWORD(floating.commands[0]));
  EXPECT_TRUE(parent_.commands.empty());
  // The wrapper is now a child of `floating`, which goes away when the test body ends and so
  // before TearDown. It is destroyed here and both handles are cleared so that TearDown does not
  // touch them.
  DestroyWindow(wrapper_);
  wrapper_ = nullptr;
  toolbar_ = nullptr;
}

// The skin's images made again: every toolbar showing the old lists shows the
// new ones; a toolbar with lists of its own and a release to null change nothing.
TEST_F(ToolbarWrapperTest, NewSharedImageListsReachEveryToolbarThatShowedTheOldOnes) {
  auto make = [] { return ImageList_Create(16, 16, ILC_COLOR32, 4, 4); };
  HIMAGELIST old[3] = {make(), make(), make()}, fresh[3] = {make(), make(), make()}, own = make();
  // Toolbars created after this call show these lists as their normal, hot and disabled images.
  Toolbar_SetSharedImageLists(old[0], old[1], old[2]);
  HWND first = Toolbar_Create(parent_.Window(), 78, buttons_, 3, nullptr);
  RecordingParent floating;  // a second top-level window of the thread
  HWND second = Toolbar_Create(floating.Window(), 79, buttons_, 3, nullptr);
  HWND separate = Toolbar_Create(parent_.Window(), 80, buttons_, 3, nullptr);
  // Only the normal list is replaced, so only that one is compared for this toolbar below.
  SendMessageW(separate, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(own));
  auto shows = [](HWND toolbar, UINT message) {
    return reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, message, 0, 0));
  };

  // The old lists have to be remembered across this release, because the fresh ones set next must
  // still find the toolbars showing them.
  Toolbar_SetSharedImageLists(nullptr, nullptr, nullptr);
  EXPECT_EQ(old[0], shows(first, TB_GETIMAGELIST)) << "a release touches no toolbar";
  Toolbar_SetSharedImageLists(fresh[0], fresh[1], fresh[2]);
  for (HWND toolbar : {first, second}) {
    EXPECT_EQ(fresh[0], shows(toolbar, TB_GETIMAGELIST));
    EXPECT_EQ(fresh[1], shows(toolbar, TB_GETHOTIMAGELIST));
    EXPECT_EQ(fresh[2], shows(toolbar, TB_GETDISABLEDIMAGELIST));
  }
  EXPECT_EQ(own, shows(separate, TB_GETIMAGELIST));
  EXPECT_EQ(fresh[0], Toolbar_GetSharedImageList());

  for (HWND toolbar : {first, second, separate}) DestroyWindow(toolbar);
  // The shared lists are reset before they are destroyed, otherwise a toolbar made by a later test
  // would be given dead handles.
  Toolbar_SetSharedImageLists(nullptr, nullptr, nullptr);
  for (HIMAGELIST list : {old[0], old[1], old[2], fresh[0], fresh[1], fresh[2], own}) ImageList_Destroy(list);
}

TEST_F(ToolbarWrapperTest, BareToolbarMovesAndTheCallerGetsTheNewWindow) {
  HWND tooltip = nullptr;
  HWND bare = Toolbar_Create(parent_.Window(), 77, buttons_, 3, &tooltip);
  ASSERT_TRUE(bare);
  SendMessageW(bare, TB_AUTOSIZE, 0, 0);
  RecordingParent floating;
  HWND moved = bare;
  // A toolbar without a wrapper cannot keep its window: it is made again under the new parent with
  // the same control id, and the new handle is written back through the first argument.
  EXPECT_EQ(1, ToolbarWrapper_SetParent(&moved, &tooltip, floating.Window()));
  EXPECT_FALSE(IsWindow(bare));
  ASSERT_TRUE(IsWindow(moved));
  EXPECT_EQ(floating.Window(), GetParent(moved));
  EXPECT_EQ(77, GetDlgCtrlID(moved));
  EXPECT_EQ(L"Open", ButtonText(moved, kOpen));
  ClickButton(moved, kSave);
  ASSERT_EQ(1u, floating.commands.size());
  EXPECT_EQ(kSave, LOWORD(floating.commands[0]));
  // Destroyed while its parent `floating` still exists; a null toolbar is reported as 0 and is not
  // an error.
  EXPECT_EQ(1, Toolbar_Destroy(moved));
  EXPECT_EQ(0, Toolbar_Destroy(nullptr));
  HWND none = nullptr;
  EXPECT_EQ(0, Toolbar_Recreate(&none, nullptr, floating.Window()));
  EXPECT_EQ(0, ToolbarWrapper_SetParent(&none, nullptr, floating.Window()));
}

TEST_F(ToolbarWrapperTest, ButtonRectsStatesAndTexts) {
  // Filled with values other than zero, so the check below proves that a failed call empties the
  // rectangle.
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(E_INVALIDARG, Toolbar_GetButtonRect(toolbar_, 9999, &r));
  EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
  // A missing toolbar has its own result, QZ_E_NOTCREATED, distinct from the E_INVALIDARG for an
  // unknown command or a null rectangle.
  EXPECT_EQ(Toolbar_NoToolbar(), Toolbar_GetButtonRect(nullptr, kOpen, &r));
  EXPECT_EQ(QZ_E_NOTCREATED, Toolbar_NoToolbar());
  EXPECT_EQ(E_INVALIDARG, Toolbar_GetButtonRect(toolbar_, kOpen, nullptr));
  // The window passed here is the parent, not the toolbar, so the toolbar has to be found from it.
  EXPECT_EQ(S_OK, Toolbar_GetButtonRectOfWindow(parent_.Window(), kOpen, &r));

  SendMessageW(toolbar_, TB_SETSTATE, kOpen, MAKELPARAM(TBSTATE_ENABLED | TBSTATE_PRESSED, 0));
  // The new state replaces the old one except for the pressed bit: enabled and pressed, set to
  // checked, becomes checked and pressed, with enabled gone.
  ToolbarButton_SetStateKeepPressed(toolbar_, kOpen, TBSTATE_CHECKED);
  EXPECT_EQ(TBSTATE_CHECKED | TBSTATE_PRESSED, SendMessageW(toolbar_, TB_GETSTATE, kOpen, 0));
  // The bit above the low word must not reach the button, so 0x10000 | TBSTATE_ENABLED reads back
  // as TBSTATE_ENABLED.
  ToolbarButton_SetStateKeepPressed(toolbar_, kSave, 0x10000 | TBSTATE_ENABLED);
  EXPECT_EQ(TBSTATE_ENABLED, SendMessageW(toolbar_, TB_GETSTATE, kSave, 0));

  auto style = [&](UINT command) {
    TBBUTTONINFOW info{sizeof(info), TBIF_STYLE};
    SendMessageW(toolbar_, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
    return info.fsStyle;
  };
  // Setting a text also turns on BTNS_SHOWTEXT, which this button was made without; the text id 0
  // below turns it off again.
  ToolbarButton_SetText(toolbar_, kPlain, L"Now shown");
  EXPECT_EQ(L"Now shown", ButtonText(toolbar_, kPlain));
  EXPECT_TRUE(style(kPlain) & BTNS_SHOWTEXT);
  ToolbarButton_SetTextId(toolbar_, kPlain, 0);
  EXPECT_FALSE(style(kPlain) & BTNS_SHOWTEXT);
  ToolbarButton_SetTextId(toolbar_, kOpen, static_cast<UINT>(kSaveText));
  EXPECT_EQ(L"Save all", ButtonText(toolbar_, kOpen));
}

TEST_F(ToolbarWrapperTest, LayoutsDropUnknownCommands) {
  const UINT layout[] = {kOpen, 1, kSave, 2};
  // Fills in the button for a command it knows and returns false for others, which are then left
  // out. Of the four layout entries 1 and 2 are dropped, so kSave moves from place 2 to index 1.
  auto lookup = [](UINT command, TBBUTTON* button) {
    if (command != kOpen && command != kSave) return false;
    *button = TBBUTTON{0, static_cast<int>(command), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1};
    return true;
  };
  HWND wrapper = ToolbarWrapper_CreateFromLayout(parent_.Window(), 901, layout, 4, lookup, nullptr);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(2, SendMessageW(wrapper, TB_BUTTONCOUNT, 0, 0));
  EXPECT_EQ(1, SendMessageW(wrapper, TB_COMMANDTOINDEX, kSave, 0));
  Toolbar_Destroy(ToolbarWrapper_GetToolbar(wrapper));
  DestroyWindow(wrapper);

  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  HWND tooltip = nullptr;
  HWND empty = ToolbarWrapper_CreateEmpty(parent_.Window(), 0, TBSTYLE_EX_MIXEDBUTTONS, 902, buttons_, 2, list, list,
                                          list, &tooltip);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(tooltip);
  EXPECT_EQ(2, SendMessageW(empty, TB_BUTTONCOUNT, 0, 0));
  EXPECT_EQ(list, reinterpret_cast<HIMAGELIST>(SendMessageW(empty, TB_GETIMAGELIST, 0, 0)));
  EXPECT_EQ(1, Toolbar_Destroy(ToolbarWrapper_GetToolbar(empty)));
  DestroyWindow(empty);
  // The list outlived its toolbar: still usable, and ours to destroy.
  EXPECT_EQ(0, ImageList_GetImageCount(list));
  // This succeeds only on a living list, which shows that destroying the toolbar did not take the
  // caller's list with it.
  EXPECT_EQ(1, ImageList_SetImageCount(list, 2));
  EXPECT_EQ(2, ImageList_GetImageCount(list));
  EXPECT_TRUE(ImageList_Destroy(list));
}

TEST_F(ToolbarWrapperTest, SkinnedFaceAndCustomDrawColours) {
  FakeSkinLook look;
  // Declared after `look`, so it is destroyed first and the fake is no longer installed when it
  // goes.
  CQzScopedSkinLook installed(&look);
  parent_.notifies.clear();
  // Unskinned: the system face.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ErasedColourAt(wrapper_, 5, 5));
  look.SkinAll();
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), ErasedColourAt(wrapper_, 5, 5));
  // With a wParam of 1 the wrapper uses the system colour even though a skin is active; 0 returns
  // it to the skin.
  SendMessageW(wrapper_, QZTBW_SETSYSTEMFACE, 1, 0);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ErasedColourAt(wrapper_, 5, 5));
  SendMessageW(wrapper_, QZTBW_SETSYSTEMFACE, 0, 0);

  HDC dc = CreateCompatibleDC(nullptr);
  NMTBCUSTOMDRAW draw{};
  // A hand-made custom draw notice, sent to the wrapper as the toolbar would send it. The memory
  // DC lets the test read back the background colour the wrapper selects.
  draw.nmcd.hdr = {toolbar_, static_cast<UINT_PTR>(kWrapperId), static_cast<UINT>(NM_CUSTOMDRAW)};
  draw.nmcd.hdc = dc;
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, SendMessageW(wrapper_, WM_NOTIFY, kWrapperId, reinterpret_cast<LPARAM>(&draw)));
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  EXPECT_EQ(CDRF_NEWFONT | TBCDRF_HILITEHOTTRACK, SendMessageW(wrapper_, WM_NOTIFY, kWrapperId, reinterpret_cast<LPARAM>(&draw)));
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_FACETEXT), draw.clrText);
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_HOTTRACK), draw.clrHighlightHotTrack);
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), GetBkColor(dc));
  // The classic switch removes the hot-track flag from the answer, and the rest stays.
  look.switches[QZSKIN_CLASSIC] = TRUE;
  EXPECT_EQ(CDRF_NEWFONT, SendMessageW(wrapper_, WM_NOTIFY, kWrapperId, reinterpret_cast<LPARAM>(&draw)));
  draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
  EXPECT_EQ(0, SendMessageW(wrapper_, WM_NOTIFY, kWrapperId, reinterpret_cast<LPARAM>(&draw)));
  EXPECT_TRUE(parent_.notifies.empty()) << "skinned custom draw is answered by the wrapper";
  // With the system face the parent answers.
  SendMessageW(wrapper_, QZTBW_SETSYSTEMFACE, 1, 0);
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  SendMessageW(wrapper_, WM_NOTIFY, kWrapperId, reinterpret_cast<LPARAM>(&draw));
  ASSERT_EQ(1u, parent_.notifies.size());
  EXPECT_EQ(wrapper_, parent_.notifies[0].from);
  // The parent saw the wrapper as the sender, but the structure belongs to the toolbar's side and
  // must come back unchanged.
  EXPECT_EQ(toolbar_, draw.nmcd.hdr.hwndFrom) << "the sender is put back afterwards";
  DeleteDC(dc);
}

TEST_F(ToolbarWrapperTest, ThousandsOfWrappersFreeEveryObject) {
  const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  // One leaked object in each of the 300 rounds would raise the count by 300, far beyond the
  // allowance of 4. The tooltip is not destroyed here by hand, so it has to go with the toolbar or
  // the wrapper.
  for (int i = 0; i < 300; ++i) {
    HWND tooltip = nullptr;
    HWND w = ToolbarWrapper_Create(parent_.Window(), 1000 + i, buttons_, 3, &tooltip);
    ASSERT_TRUE(w) << i;
    Toolbar_Destroy(ToolbarWrapper_GetToolbar(w));
    DestroyWindow(w);
  }
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore + 4);
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore + 4);
}

}  // namespace
