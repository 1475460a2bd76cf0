// The main toolbar pane driven by clicks on its buttons and by the
// customisation notifications the system's toolbar sends: commands reach the
// frame, press-and-hold buttons report held and released, and the layout is
// saved, reset and deleted when it is the default again.
#include "ui/toolbars/maintoolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/maintoolbarstate.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

// SetUp opens the settings store under this product and version and TearDown deletes the user's
// metrics by the same pair, so the two uses must stay in step or one test's layout would be found
// by the next.
constexpr wchar_t kProduct[] = L"Tavro Main Toolbar Tests";
constexpr DWORD kVersion = 0x01000000;
constexpr wchar_t kFrameClass[] = L"TavroMainToolbarTestFrame";
constexpr int kRewind = CMD_TRANSPORT_REWIND, kOpen = CMD_FILE_OPEN;
// The stored layout's metric id is the toolbar's own id plus a base. The tests compute it here to
// look into the store directly.
constexpr int kLayoutMetric = kMainToolbarId + kToolbarLayoutMetricBase;

// Globals, because a window procedure and a lambda without captures cannot reach the fixture. They
// outlive a test, so SetUp clears both.
std::vector<WPARAM> g_commands;
DWORD g_refreshBits = 0;

// The whole wParam is kept: the command is in the low word and the notification code in the high
// word, and the hold reports differ from a plain click just in the code. The tests run no message
// loop of their own, so the pane has to send its commands rather than post them to be seen here.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_commands.push_back(wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Prepares the store, the frame and the host but no pane. A test calls Open() itself, because the
// pane reads the stored layout when it is created and a test that wants one must save it first.
class MainToolbarPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Toolbars", &settings));
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kFrameClass;
    // Registered anew for each test, which works because TearDown unregisters the class again.
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, kFrameClass, L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 200, nullptr,
                            nullptr, wc.hInstance, nullptr);
    g_commands.clear();
    g_refreshBits = 0;
    // Built last, since it copies the frame and settings handles. The callback ORs its bits
    // together, so a test sees what was reported since SetUp, not just the latest call.
    host = QZMAINTOOLBARHOST{frame, settings, nullptr, 0, [](DWORD bits) { g_refreshBits |= bits; }, nullptr, nullptr};
  }
  // The order matters: the pane goes before its parent frame and before the settings handle its
  // host carries. A window class can be unregistered only when no window of it is left, so both
  // classes wait for their windows. The store is closed before its metrics are deleted.
  void TearDown() override {
    pane.reset();
    ToolbarWrapper_UnregisterClass();
    DestroyWindow(frame);
    UnregisterClassW(kFrameClass, GetModuleHandleW(nullptr));
    QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  // Returns void because the ASSERT_ macros leave the function they stand in with a plain return.
  void Open() {
    pane = std::make_unique<CQzMainToolbarPane>(kMainToolbarId, host);
    ASSERT_EQ(S_OK, pane->Create(frame, RECT{0, 0, 880, 30}, WS_CHILD | WS_VISIBLE));
    ASSERT_NE(nullptr, pane->Toolbar());
  }
  // Counts separators as well as buttons, so the result compares directly with the number of
  // layout entries.
  int ButtonCount() { return static_cast<int>(SendMessageW(pane->Toolbar(), TB_BUTTONCOUNT, 0, 0)); }
  // TB_GETRECT takes a command id, not an index, and answers in the toolbar's client coordinates,
  // which are what the mouse messages need. A button from 24 to 48 gives x = 36.
  POINT CentreOf(int command) {
    RECT r{};
    SendMessageW(pane->Toolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A customisation notice as the toolbar sends it through its wrapper.
  LRESULT Notify(UINT code, int item = 0) {
    NMTOOLBARW n{};
    // The sender named here is the wrapper, not the toolbar control inside it, while the message
    // itself goes to the pane's window.
    n.hdr.hwndFrom = pane->Wrapper();
    n.hdr.idFrom = kMainToolbarId;
    n.hdr.code = code;
    n.iItem = item;
    // The pane's answer is handed back, since the query notices are judged by it.
    return SendMessageW(pane->Window(), WM_NOTIFY, kMainToolbarId, reinterpret_cast<LPARAM>(&n));
  }
  bool Stored() { return QzDoesMetricExist(settings, kLayoutMetric) != FALSE; }

  HQZMETRIC settings = nullptr;
  HWND frame = nullptr;
  QZMAINTOOLBARHOST host{};
  std::unique_ptr<CQzMainToolbarPane> pane;
};

TEST_F(MainToolbarPane, ClicksReachTheFrameAndHeldButtonsReportPressAndRelease) {
  // A stored layout with the rewind button.
  const QZTOOLBARLAYOUTENTRY layout[] = {{kOpen, 0, 0, 0}, {0, 0, 0, 0}, {kRewind, 0, 0, 0}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(settings, kMainToolbarId, layout, 3));
  Open();
  EXPECT_EQ(pane.get(), MainToolbar_Get());
  EXPECT_EQ(3, ButtonCount());

  // An ordinary button gives one command with code 0, sent for the click. A held one gives
  // pressed, released and then the same plain click, in that order.
  const struct {
    int command;
    std::vector<WPARAM> expected;
  } kCases[] = {
      {kOpen, {MAKEWPARAM(kOpen, 0)}},
      {kRewind,
       {MAKEWPARAM(kRewind, kToolbarHoldPressed), MAKEWPARAM(kRewind, kToolbarHoldReleased), MAKEWPARAM(kRewind, 0)}},
  };
  for (const auto& c : kCases) {
    g_commands.clear();
    const POINT at = CentreOf(c.command);
    SendMessageW(pane->Toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // Checked between down and up, the one moment when a command is held. After the release it
    // must be 0 for both buttons.
    if (c.command == kRewind) {
      EXPECT_EQ(kRewind, pane->HeldCommand());
    }
    SendMessageW(pane->Toolbar(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(0, pane->HeldCommand()) << c.command;
    // Repaints while held may add further held/released reports between; the first and last are fixed.
    std::vector<WPARAM> seen;
    // Folds equal neighbours into one: pressed, pressed, released, click becomes pressed,
    // released, click.
    for (WPARAM w : g_commands)
      if (seen.empty() || seen.back() != w) seen.push_back(w);
    // Keeps the first report and the last two. With P pressed, R released and C the click, P R P R
    // C loses its second and third entries and leaves P R C. The size check keeps the erased range
    // from running backwards.
    if (c.command == kRewind && seen.size() > 3) seen.erase(seen.begin() + 1, seen.end() - 2);
    EXPECT_EQ(c.expected, seen) << c.command;
  }
}

TEST_F(MainToolbarPane, CustomisingSavesTheLayoutAndTheDefaultOrAResetDeletesIt) {
  Open();
  // Nothing is stored yet, so this is the size of the default layout. Asking for that layout with
  // a null buffer and capacity 0 returns just its length.
  const int defaultCount = ButtonCount();
  EXPECT_EQ(Toolbar_GetDefaultLayout(kMainToolbarId, nullptr, 0), defaultCount);
  EXPECT_FALSE(Stored());

  // A change outside the dialog is saved at once.
  SendMessageW(pane->Toolbar(), TB_DELETEBUTTON, 0, 0);
  Notify(TBN_TOOLBARCHANGE);
  EXPECT_TRUE(Stored());
  // Masked, because the callback may have reported other bits too.
  EXPECT_TRUE(g_refreshBits & kRefreshToolbarChanged);

  // A reset deletes the stored layout and shows the default.
  Notify(TBN_RESET);
  EXPECT_FALSE(Stored());
  EXPECT_EQ(defaultCount, ButtonCount());

  // In the dialog, changes wait for its end; ending on the default deletes it again.
  Notify(TBN_BEGINADJUST);
  EXPECT_TRUE(pane->IsCustomizing());
  // Keeps a full copy of the button, so that putting it back at index 0 restores exactly the
  // default arrangement.
  TBBUTTON removed{};
  SendMessageW(pane->Toolbar(), TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&removed));
  SendMessageW(pane->Toolbar(), TB_DELETEBUTTON, 0, 0);
  // The reset left nothing stored, so a save made too early would show up at the check that
  // follows.
  Notify(TBN_TOOLBARCHANGE);
  EXPECT_FALSE(Stored()) << "not saved while the dialog runs";
  SendMessageW(pane->Toolbar(), TB_INSERTBUTTONW, 0, reinterpret_cast<LPARAM>(&removed));
  // Ending the dialog compares the final arrangement with the default. The removal in between
  // leaves no trace, because the button is back.
  Notify(TBN_ENDADJUST);
  EXPECT_FALSE(pane->IsCustomizing());
  EXPECT_FALSE(Stored()) << "the default is never stored";
  // TRUE allows the insertion or deletion the toolbar asks about.
  EXPECT_EQ(TRUE, Notify(TBN_QUERYINSERT));
  EXPECT_EQ(TRUE, Notify(TBN_QUERYDELETE));

  // A reload shows what is stored.
  const QZTOOLBARLAYOUTENTRY layout[] = {{kOpen, 0, 0, 0}};
  // Written straight to the store without telling the pane, so the single button can appear only
  // through Reload.
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(settings, kMainToolbarId, layout, 1));
  pane->Reload();
  EXPECT_EQ(1, ButtonCount());
}

TEST_F(MainToolbarPane, TheCustomiseDialogIsOfferedTheMainCommands) {
  Open();
  // The dialog asks for item 0, 1, 2 and so on until it is refused. The cases take both ends of
  // the valid range, 0 to kMainTableEntries - 1, and the first index past it. Item 0 is given,
  // with command 0.
  const struct {
    int item;
    BOOL given;
    int command;
  } kCases[] = {{0, TRUE, 0}, {1, TRUE, CMD_FILE_NEW_QUICK}, {kMainTableEntries - 1, TRUE, CMD_INSERT_REGION}, {kMainTableEntries, FALSE, 0}};
  for (const auto& c : kCases) {
    wchar_t text[128] = L"?";
    // Filled in by hand instead of through Notify, because the answer comes back inside this
    // structure and Notify keeps its own to itself.
    NMTOOLBARW n{};
    n.hdr.hwndFrom = pane->Wrapper();
    n.hdr.idFrom = kMainToolbarId;
    n.hdr.code = TBN_GETBUTTONINFOW;
    n.iItem = c.item;
    n.pszText = text;
    // Must match the length of text above, as it tells the pane how much it may write.
    n.cchText = 128;
    EXPECT_EQ(c.given, SendMessageW(pane->Window(), WM_NOTIFY, kMainToolbarId, reinterpret_cast<LPARAM>(&n)))
        << c.item;
    // After a refusal the button data means nothing, so the command is compared only when one was
    // given.
    if (c.given) {
      EXPECT_EQ(c.command, n.tbButton.idCommand) << c.item;
    }
  }
}

TEST_F(MainToolbarPane, ButtonStatesFollowTheProgramsState) {
  // Every command a case looks at must be listed here: TB_GETSTATE answers -1 for a command that
  // has no button on the toolbar.
  const int kCommands[] = {CMD_EDIT_CUT, CMD_EDIT_LOCK_EVENTS, CMD_EDIT_TOOL_NORMAL, CMD_EDIT_TOOL_SELECTION, CMD_TRANSPORT_REWIND, CMD_OPTIONS_MUTE_ALL_VIDEO, CMD_OPTIONS_MUTE_ALL_AUDIO, CMD_FILE_RENDER_AS, CMD_FILE_NEW_QUICK, CMD_VIEW_ENVELOPE_TRACK_VOLUME, CMD_OPTIONS_METRONOME, CMD_INSERT_AUDIO_TRACK};
  std::vector<QZTOOLBARLAYOUTENTRY> layout;
  for (int command : kCommands) layout.push_back({command, 0, 0, 0});
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(settings, kMainToolbarId, layout.data(), static_cast<int>(layout.size())));
  Open();
  ASSERT_EQ(static_cast<int>(layout.size()), ButtonCount());

  // The common starting point: focus on the timeline, a project with tracks and length, and room
  // for more audio tracks. A case changes just the fields it is about.
  QZMAINTOOLBARSTATE base{};
  base.timelineFocused = TRUE;
  base.projectHasTracks = base.projectHasLength = TRUE;
  base.audioTracksBelowLimit = TRUE;
  // Expected states are exact, not just single bits. With editTool 2 the selection tool is enabled
  // and checked while the normal tool is merely enabled; at 0 the normal tool is the checked one.
  // trackMuteMode 2 checks the video button and 3 the audio button. Rewind while recording is
  // indeterminate without being enabled.
  const struct {
    const char* what;
    void (*change)(QZMAINTOOLBARSTATE*);
    int command;
    UINT expected;
  } kCases[] = {
      {"cut without a selection", [](QZMAINTOOLBARSTATE*) {}, CMD_EDIT_CUT, 0},
      {"cut with one", [](QZMAINTOOLBARSTATE* s) { s->canCutCopy = TRUE; }, CMD_EDIT_CUT, TBSTATE_ENABLED},
      {"cut without the timeline's focus", [](QZMAINTOOLBARSTATE* s) { s->canCutCopy = TRUE, s->timelineFocused = FALSE; }, CMD_EDIT_CUT, 0},
      {"a locked selected event", [](QZMAINTOOLBARSTATE* s) { s->eventsSelected = s->selectedEventLocked = TRUE; }, CMD_EDIT_LOCK_EVENTS,
       TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"the normal tool", [](QZMAINTOOLBARSTATE*) {}, CMD_EDIT_TOOL_NORMAL, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"the selection tool", [](QZMAINTOOLBARSTATE* s) { s->editTool = 2; }, CMD_EDIT_TOOL_SELECTION, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"the normal tool while another is chosen", [](QZMAINTOOLBARSTATE* s) { s->editTool = 2; }, CMD_EDIT_TOOL_NORMAL, TBSTATE_ENABLED},
      {"rewind while recording", [](QZMAINTOOLBARSTATE* s) { s->recording = TRUE; }, CMD_TRANSPORT_REWIND, TBSTATE_INDETERMINATE},
      {"rewind otherwise", [](QZMAINTOOLBARSTATE*) {}, CMD_TRANSPORT_REWIND, TBSTATE_ENABLED},
      {"video muted", [](QZMAINTOOLBARSTATE* s) { s->trackMuteMode = 2; }, CMD_OPTIONS_MUTE_ALL_VIDEO, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"audio muted", [](QZMAINTOOLBARSTATE* s) { s->trackMuteMode = 3; }, CMD_OPTIONS_MUTE_ALL_AUDIO, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"render an untitled project", [](QZMAINTOOLBARSTATE* s) { s->projectUntitled = TRUE; }, CMD_FILE_RENDER_AS, 0},
      {"render a named one", [](QZMAINTOOLBARSTATE*) {}, CMD_FILE_RENDER_AS, TBSTATE_ENABLED},
      {"new empty project outside the mode", [](QZMAINTOOLBARSTATE*) {}, CMD_FILE_NEW_QUICK, 0},
      {"new audio track of an untitled project", [](QZMAINTOOLBARSTATE* s) { s->projectUntitled = TRUE; }, CMD_INSERT_AUDIO_TRACK, 0},
      {"new audio track in the mode", [](QZMAINTOOLBARSTATE* s) { s->projectUntitled = s->modeFlag = TRUE; }, CMD_INSERT_AUDIO_TRACK,
       TBSTATE_ENABLED},
      {"volume envelopes shown", [](QZMAINTOOLBARSTATE* s) { s->envelopeBits = 1u; }, CMD_VIEW_ENVELOPE_TRACK_VOLUME, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"volume envelopes hidden", [](QZMAINTOOLBARSTATE* s) { s->envelopeBits = 2u; }, CMD_VIEW_ENVELOPE_TRACK_VOLUME, TBSTATE_ENABLED},
      {"the metronome setting", [](QZMAINTOOLBARSTATE* s) { s->settingOn[0] = TRUE; }, CMD_OPTIONS_METRONOME, TBSTATE_ENABLED | TBSTATE_CHECKED},
  };
  for (const auto& c : kCases) {
    // A fresh copy for each case, so that no change carries over into the next one.
    QZMAINTOOLBARSTATE state = base;
    c.change(&state);
    MainToolbar_UpdateButtonStates(pane->Toolbar(), state);
    // The wrap bit says where a row of buttons breaks, which has nothing to do with the program's
    // state, so it is masked out before comparing.
    const UINT got = static_cast<UINT>(SendMessageW(pane->Toolbar(), TB_GETSTATE, c.command, 0)) & ~TBSTATE_WRAP;
    EXPECT_EQ(c.expected, got) << c.what;
  }
  // The pressed bit stays as it is.
  SendMessageW(pane->Toolbar(), TB_PRESSBUTTON, CMD_EDIT_CUT, TRUE);
  MainToolbar_UpdateButtonStates(pane->Toolbar(), base);
  EXPECT_TRUE(SendMessageW(pane->Toolbar(), TB_GETSTATE, CMD_EDIT_CUT, 0) & TBSTATE_PRESSED);
}

}  // namespace
