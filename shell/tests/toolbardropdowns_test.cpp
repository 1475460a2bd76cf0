// The main toolbar's drop-downs as a user opens them: a click on the arrow
// of the Undo or Redo button shows the history list, the mouse (or the keys)
// selects from the top down and the choice undoes or redoes that many steps
// as one command; the auto ripple arrow's menu checks the current post-edit
// ripple mode and keeps the one chosen; the tooltips name the buttons' keys.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/tests/menuletters.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "shell/frame/frametoolbar.h"
#include "shell/frame/frametoolbardropdowns.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/framesettingsfixture.h"
#include "shell/frame/undohistorylist.h"
#include "ui/toolbars/maintoolbar.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr DWORD kToolbarDropdownsVersion = 0x0A0001D5;
const wchar_t kToolbarDropdownsProduct[] = L"Tavro Toolbar Drop-down Test";
constexpr UINT kUndo = CMD_EDIT_UNDO, kRedo = CMD_EDIT_REDO, kAutoRipple = CMD_OPTIONS_DO_AUTO_RIPPLE;
constexpr int kFreeTextStep = 1111;
constexpr int kTrackAdded = 11;

// The fixture is also the list's watcher: a test sets `user`, calls ClickArrow, and the list calls
// back into Shown, which records the list and runs `user` on it. The tests read `seen`, `outcomes`
// and the step counts as soon as ClickArrow returns, so the whole exchange has to be over by then.
class ToolbarDropDownTest : public framefixture::FrameOwnSettingsTest, public IUndoHistoryListWatcher {
 protected:
  ToolbarDropDownTest() : FrameOwnSettingsTest(kToolbarDropdownsProduct, kToolbarDropdownsVersion) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameOwnSettingsTest::SetUp());
    // Reached only when the base SetUp passed, since the macro above returns on a fatal failure.
    UndoHistoryList_InstallWatcher(this);
  }
  void TearDown() override {
    // The watcher goes before the base class tears down, so that no list can call into a
    // half-dismantled fixture. GoogleTest runs TearDown even after a failed SetUp, so this may
    // also run with nothing installed.
    UndoHistoryList_InstallWatcher(nullptr);
    FrameOwnSettingsTest::TearDown();
  }

  QZPROJECT* Project() { return App_CurrentProject; }
  HWND Toolbar() {
    CQzMainToolbarPane* pane = MainToolbar_Get();
    return pane ? pane->Toolbar() : nullptr;
  }
  // One undo step per text, each adding a track; the last text is the newest step.
  void MakeSteps(const std::vector<std::wstring>& texts) {
    // Each pass is one complete begin, add, record, end cycle, so n texts give n steps and n new
    // tracks. An ASSERT that fails here leaves only this function; the calling test carries on.
    for (const std::wstring& text : texts) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(UndoBegin(Project(), kFreeTextStep, text.c_str())));
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, Project(), QZTRACK_AUDIO, -1, nullptr, FALSE)));
      UndoRecordTrack(Project(), track, kTrackAdded, 0);
      UndoMarkModified(Project());
      ASSERT_TRUE(SUCCEEDED(UndoEnd(Project(), FALSE)));
    }
  }
  int Steps(UINT command) { return Undo_GetStepCount(Project(), command); }
  // A click on the drop-down arrow at the right end of the command's button.
  void ClickArrow(UINT command) {
    HWND toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    RECT r{};
    // TB_GETRECT finds the button by command id, not by index, and returns zero when the toolbar
    // has no such button.
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r))) << command;
    // Three pixels in from the right edge, at half height: a button spanning x 10 to 60 and y 2 to
    // 24 is clicked at (57, 13).
    const LPARAM at = MAKELPARAM(r.right - 3, (r.top + r.bottom) / 2);
    // Emptied for each click, so the tests can count the commands of this click alone. `seen` and
    // `shown` are not reset here; a test that opens several lists clears them itself.
    outcomes.clear();
    SendMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
    // Step and track counts are read next, so the jobs a command may have started must have ended.
    JobManager_WaitIdle(FALSE);
  }

  // What the list showed and what the user does in it.
  struct Seen {
    std::vector<std::wstring> items;
    int selected = 0;
    // True while the selected items form one unbroken run starting at item 0; also true when
    // nothing is selected.
    bool selectionFromTop = true;
    std::wstring line;
    int listWidth = 0;
  };
  // Stays set until a test replaces it. The lambdas capture locals and the loop's case by
  // reference, so each must be replaced before the next click once those are gone. Left empty, the
  // list is only looked at and cancelled.
  std::function<void(HWND dialog, HWND list)> user;
  std::vector<Seen> seen;
  int shown = 0;

  static Seen Look(HWND dialog, HWND list) {
    Seen s;
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so step texts used in these tests must stay below 256
      // characters.
      wchar_t text[256] = L"";
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      s.items.push_back(text);
      // LB_GETSEL returns a negative value on error, which counts as not selected here.
      const bool on = SendMessageW(list, LB_GETSEL, i, 0) > 0;
      if (on) ++s.selected;
      // `selected` already includes item i. With on, on, off it is 1, 2, 2 and each item agrees
      // with i < selected; with off, on, item 1 is on while 1 < 1 is false, so the gap is caught.
      if (on != (i < s.selected)) s.selectionFromTop = false;
    }
    wchar_t line[128] = L"";
    GetDlgItemTextW(dialog, kUndoHistoryTextId, line, 128);
    s.line = line;
    RECT r{};
    GetWindowRect(list, &r);
    s.listWidth = r.right - r.left;
    return s;
  }
  // The result is in the list's client coordinates, as mouse messages expect. It depends on the
  // scroll position, so it must be asked for again after scrolling.
  static LPARAM ItemCentre(HWND list, int item) {
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Hover(HWND dialog, HWND list, int item) {
    SendMessageW(list, WM_MOUSEMOVE, 0, ItemCentre(list, item));
    // Adds one record after the one Shown made, so a single Hover puts its result in seen[1].
    seen.push_back(Look(dialog, list));
  }
  static void Key(HWND list, UINT key) {
    SendMessageW(list, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
    SendMessageW(list, WM_KEYUP, key, 0xC0000001);
  }

 private:
  void Shown(HWND dialog) override {
    // Lets a test prove that no list opened at all.
    ++shown;
    HWND list = GetDlgItem(dialog, kUndoHistoryListId);
    // Taken before the user acts, so seen[0] is the list as it opened.
    seen.push_back(Look(dialog, list));
    if (user) user(dialog, list);
    // A user who did nothing that ends the list leaves with Escape (a list
    // already ended is gone before the posted command arrives).
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
};

TEST_F(ToolbarDropDownTest, HoveringSelectsFromTheTopAndTheClickUndoesThatManyStepsAsOneCommand) {
  const std::vector<std::wstring> texts = {L"Add Drums", L"Add Bass", L"Add Keys", L"Add Voice", L"Add Strings"};
  struct Case {
    int hovered;  // item under the mouse when the button is released (from 0, newest first)
    const wchar_t* line;
  } kCases[] = {{0, L"Undo 1 action"}, {2, L"Undo 3 actions"}, {4, L"Undo 5 actions"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hovered);
    // Drops what the previous case left in both histories. Its tracks are not assumed gone, which
    // is why the track count is read afresh below.
    UndoBuffer_ClearHistory(Project());
    MakeSteps(texts);
    const int tracks = Project_GetTrackCount(Project());
    seen.clear();
    user = [&](HWND dialog, HWND list) {
      Hover(dialog, list, c.hovered);
      SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(list, c.hovered));
      SendMessageW(list, WM_LBUTTONUP, 0, ItemCentre(list, c.hovered));
    };
    ClickArrow(kUndo);
    // Two records: one from Shown, one from Hover. It is an ASSERT because seen[1] is indexed
    // below.
    ASSERT_EQ(seen.size(), 2u) << "the list was not shown";
    // Shown: newest first, the top item selected.
    EXPECT_EQ(seen[0].items, (std::vector<std::wstring>{texts.rbegin(), texts.rend()}));
    EXPECT_EQ(seen[0].selected, 1);
    EXPECT_EQ(seen[0].line, L"Undo 1 action");
    // Hovered: the range from the top, and its count below.
    EXPECT_EQ(seen[1].selected, c.hovered + 1);
    EXPECT_TRUE(seen[1].selectionFromTop);
    EXPECT_EQ(seen[1].line, c.line);
    // One Undo command carried the count: that many steps moved to the redo file.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].id, kUndo);
    // Releasing on item 2 takes three steps: 2 remain to undo, 3 can be redone and three tracks
    // are gone.
    EXPECT_EQ(Steps(kUndo), 5 - (c.hovered + 1));
    EXPECT_EQ(Steps(kRedo), c.hovered + 1);
    EXPECT_EQ(Project_GetTrackCount(Project()), tracks - (c.hovered + 1));
  }

  // The redo list holds the undone steps, the oldest undone at the bottom.
  const int tracks = Project_GetTrackCount(Project());
  // The last case undid all five steps, so this part starts with nothing to undo and five steps to
  // redo.
  seen.clear();
  user = [&](HWND dialog, HWND list) {
    Hover(dialog, list, 1);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(list, 1));
    SendMessageW(list, WM_LBUTTONUP, 0, ItemCentre(list, 1));
  };
  ClickArrow(kRedo);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].items, (std::vector<std::wstring>{L"Add Drums", L"Add Bass", L"Add Keys", L"Add Voice",
                                                      L"Add Strings"}));
  EXPECT_EQ(seen[1].line, L"Redo 2 actions");
  // Item 1 means two steps: undo goes from 0 to 2, redo from 5 to 3, and two tracks come back.
  EXPECT_EQ(Steps(kUndo), 2);
  EXPECT_EQ(Steps(kRedo), 3);
  EXPECT_EQ(Project_GetTrackCount(Project()), tracks + 2);
}

TEST_F(ToolbarDropDownTest, KeysMoveTheCaretAndReturnChoosesWhileEscapeAndReleasingOutsideChooseNothing) {
  MakeSteps({L"One", L"Two", L"Three", L"Four"});
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    bool releaseOutside;
    // Zero means the list closed without sending any command, not that it sent one with a count of
    // zero.
    int undone;
    const wchar_t* line;  // after the keys
  } kCases[] = {
      {"down twice, return", {VK_DOWN, VK_DOWN, VK_RETURN}, false, 3, L"Undo 3 actions"},
      {"end, up, return", {VK_END, VK_UP, VK_RETURN}, false, 3, L"Undo 3 actions"},
      {"up at the top stays, return", {VK_UP, VK_RETURN}, false, 1, L"Undo 1 action"},
      {"down, escape", {VK_DOWN, VK_ESCAPE}, false, 0, L"Undo 2 actions"},
      {"pressed inside, released outside", {}, true, 0, L"Undo 2 actions"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UndoBuffer_ClearHistory(Project());
    MakeSteps({L"One", L"Two", L"Three", L"Four"});
    seen.clear();
    user = [&](HWND dialog, HWND list) {
      if (c.releaseOutside) {
        Hover(dialog, list, 1);
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(list, 1));
        RECT outer{};
        GetWindowRect(dialog, &outer);
        POINT away{outer.right + 40, outer.bottom + 40};
        // The point lies 40 pixels beyond the dialog's bottom right corner in screen coordinates,
        // while the button message needs the list's client coordinates.
        ScreenToClient(list, &away);
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
        return;
      }
      for (UINT k : c.keys) {
        // Return and Escape end the list, so it has to be read just before they are sent.
        if (k == VK_RETURN || k == VK_ESCAPE) seen.push_back(Look(dialog, list));
        Key(list, k);
      }
    };
    ClickArrow(kUndo);
    ASSERT_GE(seen.size(), 2u);
    // The last record predates the ending key or the release, so even a cancelled choice shows its
    // count: Down then Escape still reads two actions.
    EXPECT_EQ(seen.back().line, c.line);
    EXPECT_TRUE(seen.back().selectionFromTop);
    EXPECT_EQ(Steps(kUndo), 4 - c.undone);
    EXPECT_EQ(outcomes.size(), c.undone ? 1u : 0u);
    EXPECT_FALSE(UndoHistoryList_IsOpen());
  }
}

TEST_F(ToolbarDropDownTest, HeldBelowTheListItScrollsALinePerTickAndTheSelectionFollows) {
  std::vector<std::wstring> texts;
  // Forty steps are meant to exceed what the list can show at once; without hidden lines there
  // would be nothing to scroll.
  for (int i = 0; i < 40; ++i) texts.push_back(L"Step " + std::to_wstring(i));
  MakeSteps(texts);
  int visible = 0, top = -1;
  user = [&](HWND dialog, HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    const int row = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Whole rows only: a client height of 165 with rows of 16 gives 10.
    visible = (client.bottom - client.top) / row;
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(list, 0));
    SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right / 2, client.bottom + 30));
    // The ticks are sent directly, so the test need not wait for a real timer. Three ticks of one
    // line each put item 3 at the top.
    for (int tick = 0; tick < 3; ++tick) SendMessageW(list, WM_TIMER, kUndoHistoryScrollTimer, 0);
    top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    // Recorded while the mouse is still below the list, to show that the selection grew with the
    // scrolling and not with the move back.
    seen.push_back(Look(dialog, list));
    // Back over the list's last visible line, released: that many steps.
    const int last = top + visible - 1;
    SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, ItemCentre(list, last));
    SendMessageW(list, WM_LBUTTONUP, 0, ItemCentre(list, last));
  };
  ClickArrow(kUndo);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_GT(visible, 0);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(seen[1].selected, 3 + visible);
  EXPECT_TRUE(seen[1].selectionFromTop);
  // With 10 visible rows the last visible item is 3 + 10 - 1 = 12, which makes 13 steps and leaves
  // 27.
  EXPECT_EQ(Steps(kUndo), 40 - (3 + visible));
}

TEST_F(ToolbarDropDownTest, TheRightButtonOffersClearEditHistory) {
  MakeSteps({L"One", L"Two"});
  // The reply for the one confirmation that clearing the history asks for.
  answers = {IDYES};
  user = [&](HWND, HWND list) {
    // The menu's loop takes the keys a user presses in it.
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
    // The keys are queued first because a popup menu runs its own message loop inside the sent
    // message, which does not return until the menu closes.
    SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, ItemCentre(list, 1));
    SendMessageW(list, WM_RBUTTONUP, 0, ItemCentre(list, 1));
  };
  ClickArrow(kUndo);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].id, static_cast<UINT>(kCmdEditClearHistory));
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(Steps(kUndo), 0);
}

TEST_F(ToolbarDropDownTest, LongStepTextsWidenTheListAndAnEmptyHistoryShowsNone) {
  MakeSteps({L"Short"});
  // `user` is empty in this test, so the list is recorded once and then cancelled, which leaves
  // the steps in place.
  ClickArrow(kUndo);
  ASSERT_EQ(seen.size(), 1u);
  const int narrow = seen[0].listWidth;
  UndoBuffer_ClearHistory(Project());
  const std::wstring longText(100, L'W');
  MakeSteps({longText});
  seen.clear();
  ClickArrow(kUndo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].items, std::vector<std::wstring>{longText});
  EXPECT_GT(seen[0].listWidth, narrow);
  // Nothing to redo: no list, no command.
  seen.clear();
  // The two lists opened above have already been counted.
  shown = 0;
  ClickArrow(kRedo);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(Steps(kUndo), 1);
}

TEST_F(ToolbarDropDownTest, AKeysModifierBitsInTheCommandCodeUndoOneStep) {
  // The code word 5 must not be taken for a step count. With six steps the two readings differ:
  // one step undone leaves 5, five undone would leave 1.
  MakeSteps({L"One", L"Two", L"Three", L"Four", L"Five", L"Six"});
  // A key binding's command arrives with its modifier word (Ctrl: 4 | 1).
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kUndo, 5), 0);
  JobManager_WaitIdle(FALSE);
  EXPECT_EQ(Steps(kUndo), 5);
}

TEST_F(ToolbarDropDownTest, TheAutoRippleMenuChecksTheCurrentModeAndKeepsTheOneChosen) {
  struct Case {
    UINT current;
    // One more Down than this is posted, because the first press only reaches the top entry. So 0
    // picks the first mode and 2 the third, while 3 runs past the end and wraps round to the
    // first.
    int downs;  // arrow keys pressed in the menu before Return
    UINT chosen;
  } kCases[] = {{CMD_EDIT_RIPPLE_AFFECTED_TRACKS, 0, CMD_EDIT_RIPPLE_AFFECTED_TRACKS}, {CMD_EDIT_RIPPLE_AFFECTED_TRACKS, 1, CMD_EDIT_RIPPLE_ALL_AFFECTED}, {CMD_EDIT_RIPPLE_ALL_AFFECTED, 2, CMD_EDIT_RIPPLE_ALL}, {CMD_EDIT_RIPPLE_ALL, 3, CMD_EDIT_RIPPLE_AFFECTED_TRACKS}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.current);
    ASSERT_EQ(FrameToolbar_SetRippleMode(c.current), S_OK);
    HMENU menu = FrameToolbar_BuildRippleModeMenu(frame);
    ASSERT_NE(menu, nullptr);
    for (const std::string& clash : menuletters::Clashes(menu, "ripple modes")) ADD_FAILURE() << clash;
    ASSERT_EQ(GetMenuItemCount(menu), kRippleModeCount);
    for (int i = 0; i < kRippleModeCount; ++i) {
      EXPECT_EQ(GetMenuItemID(menu, i), kRippleModeCommands[i]);
      // Checks every entry, so the current mode must be ticked and all others must not be.
      EXPECT_EQ((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0, kRippleModeCommands[i] == c.current) << i;
    }
    // This menu was built only for inspection and belongs to the test; the click below opens the
    // button's own.
    DestroyMenu(menu);
    // The menu at the button, driven by the keys a user presses in it.
    for (int i = 0; i < c.downs + 1; ++i) PostMessageW(frame, WM_KEYDOWN, VK_DOWN, 1);
    // Queued on the frame before the click, since ClickArrow does not get past the open menu until
    // a key closes it.
    PostMessageW(frame, WM_KEYDOWN, VK_RETURN, 1);
    ClickArrow(kAutoRipple);
    EXPECT_EQ(FrameToolbar_RippleMode(), c.chosen);
    // The choice must reach the stored preference as well as the toolbar.
    EXPECT_EQ(static_cast<UINT>(g_appPrefs.autoPostEditRippleCommand), c.chosen);
  }
  // Off is not one of the modes the menu offers, so it is refused, and the mode chosen by the last
  // case must survive the refused call.
  EXPECT_EQ(FrameToolbar_SetRippleMode(CMD_EDIT_RIPPLE_OFF), E_INVALIDARG);
  EXPECT_EQ(FrameToolbar_RippleMode(), 32192u);
}

TEST_F(ToolbarDropDownTest, TooltipsNameTheButtonsKeys) {
  CQzMainToolbarPane* pane = MainToolbar_Get();
  ASSERT_NE(pane, nullptr);
  struct Case {
    UINT command;
    const wchar_t* text;
  } kCases[] = {
      {kUndo, L"Undo (Ctrl+Z)"},
      {kRedo, L"Redo (Ctrl+Y; Ctrl+Shift+Z)"},
      {kAutoRipple, L"Auto ripple (Ctrl+L)"},
      {CMD_OPTIONS_ENABLE_SNAPPING, L"Enable snapping (hold Shift to override) (F8)"},
      {CMD_FILE_PROPERTIES, L"Properties (Alt+Enter)"},
  };
  for (const Case& c : kCases) {
    // Starts zeroed, so a non-null lpszText afterwards proves that the pane answered. The text may
    // lie inside this structure, so it is compared while `info` is still in scope.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = c.command;
    info.hdr.code = TTN_GETDISPINFOW;
    // Sent to the pane's window instead of the toolbar, with the command id as the sender's id, so
    // no real tooltip has to appear.
    SendMessageW(pane->Window(), WM_NOTIFY, c.command, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr) << c.command;
    EXPECT_STREQ(info.lpszText, c.text) << c.command;
  }
}

}  // namespace
