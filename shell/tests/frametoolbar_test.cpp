// The frame's toolbar band: the main toolbar shown at start-up above the dock
// area, clicks on its buttons carried out by the frame, "View.Toolbar"
// hiding and showing it with the frame laid out again, and the stored
// layout and placement read back after a restart (damaged ones replaced by
// the defaults).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "midi/midiengineobject.h"
#include "midi/midisync.h"
#include "midi/tests/midicapture.h"
#include "shell/docking/dockarea.h"
#include "shell/frame/frametoolbar.h"
#include "shell/frame/frametoolbarimages.h"
#include "shell/frame/menustate.h"
#include "shell/prefs/preferencecommands.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framesettingsfixture.h"
#include "skins/skinbitmaps.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/maintoolbar.h"
#include "ui/toolbars/toolbarlayouts.h"

namespace {

constexpr DWORD kFrameToolbarVersion = 0x0A0001D5;
const wchar_t kFrameToolbarProduct[] = L"Tavro Frame Toolbar Test";
constexpr int kLayoutMetric = kMainToolbarId + kToolbarLayoutMetricBase;
constexpr int kPlacementMetric = kMainToolbarId + kFrameToolbarPlacementBase;
constexpr UINT kAutoCrossfade = CMD_OPTIONS_AUTO_CROSSFADE, kSnapping = CMD_OPTIONS_ENABLE_SNAPPING, kRenderAs = CMD_FILE_RENDER_AS, kOpen = CMD_FILE_OPEN, kSave = CMD_FILE_SAVE;

class FrameToolbarTest : public framefixture::FrameOwnSettingsTest {
 protected:
  FrameToolbarTest() : FrameOwnSettingsTest(kFrameToolbarProduct, kFrameToolbarVersion) {}
  HWND Toolbar() {
    CQzMainToolbarPane* pane = MainToolbar_Get();
    return pane ? pane->Toolbar() : nullptr;
  }
  std::vector<int> Commands() {
    std::vector<int> commands;
    HWND toolbar = Toolbar();
    const int n = toolbar ? static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
      TBBUTTON b{};
      SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
      commands.push_back(b.idCommand);
    }
    return commands;
  }
  // A left click at the centre of the command's button, as the mouse gives it.
  void Click(UINT command) {
    HWND toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    RECT r{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r))) << command;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
  }
  // The View menu's "View.Toolbar" check after the menu is opened.
  bool ToolbarItemChecked() {
    HMENU menu = GetMenu(frame);
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      HMENU popup = GetSubMenu(menu, i);
      if (!popup || GetMenuState(popup, CMD_VIEW_TOOLBAR, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
      SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
      return (GetMenuState(popup, CMD_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    ADD_FAILURE() << "no View menu";
    return false;
  }
  int DockAreaTop() { return ChildRect(Frame_GetContext()->docks->mainArea->window).top; }
  // The row of the main toolbar's buttons in the frame's client coordinates.
  RECT ButtonRow() {
    RECT row{0, 0, 0, 0};
    HWND toolbar = Toolbar();
    const int n = toolbar ? static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
      RECT r{};
      if (!SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
      MapWindowPoints(toolbar, frame, reinterpret_cast<POINT*>(&r), 2);
      if (IsRectEmpty(&row)) row = r;
      else UnionRect(&row, &row, &r);
    }
    return row;
  }
  // The band holds the buttons' row with no empty strip under it: the pane
  // ends as far below the buttons as it starts above them (at most 2
  // pixels), and the dock area starts where the pane ends.
  void ExpectBandFitsButtons() {
    const RECT pane = ChildRect(FrameToolbar_Pane(0));
    const RECT row = ButtonRow();
    ASSERT_FALSE(IsRectEmpty(&row));
    EXPECT_GE(row.top, pane.top);
    EXPECT_LE(row.top - pane.top, 2);
    EXPECT_EQ(pane.bottom - row.bottom, row.top - pane.top) << "an empty strip under the buttons";
    EXPECT_EQ(pane.bottom, Frame_GetContext()->layoutValues.bandHeight);
    EXPECT_EQ(pane.bottom, DockAreaTop());
  }
};

TEST_F(FrameToolbarTest, TheBandHoldsTheMainToolbarAboveTheDockAreaAndViewToolbarTogglesIt) {
  HWND pane = FrameToolbar_Pane(0);
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane, MainToolbar_Get()->Window());
  const RECT paneRect = ChildRect(pane);
  EXPECT_EQ(0, paneRect.left);
  EXPECT_EQ(kFrameBandTop, paneRect.top);
  ExpectBandFitsButtons();
  const int paneHeight = paneRect.bottom - paneRect.top;
  // As wide as its buttons: every button of the default layout is within it.
  RECT last{};
  SendMessageW(Toolbar(), TB_GETITEMRECT, Commands().size() - 1, reinterpret_cast<LPARAM>(&last));
  EXPECT_GE(paneRect.right - paneRect.left, last.right);
  EXPECT_TRUE(ToolbarItemChecked());

  // Hidden: the dock area and the main pane move up to the band's empty row.
  const RECT mainBefore = ChildRect(Frame_GetContext()->mainPane);
  EXPECT_EQ(S_OK, Send(CMD_VIEW_TOOLBAR).result);
  EXPECT_EQ(nullptr, FrameToolbar_Pane(0));
  EXPECT_EQ(nullptr, MainToolbar_Get());
  EXPECT_EQ(kFrameBandTop, Frame_GetContext()->layoutValues.bandHeight);
  EXPECT_EQ(kFrameBandTop, DockAreaTop());
  EXPECT_EQ(mainBefore.top - paneHeight, ChildRect(Frame_GetContext()->mainPane).top);
  EXPECT_FALSE(ToolbarItemChecked());
  // Customising needs the toolbar.
  EXPECT_EQ(COMMAND_UNAVAILABLE, CommandTable_State(CMD_OPTIONS_CUSTOMIZE_TOOLBAR));

  // Shown again where it was.
  EXPECT_EQ(S_OK, Send(CMD_VIEW_TOOLBAR).result);
  ASSERT_NE(FrameToolbar_Pane(0), nullptr);
  EXPECT_EQ(paneRect.bottom, DockAreaTop());
  ExpectBandFitsButtons();
  EXPECT_EQ(mainBefore.top, ChildRect(Frame_GetContext()->mainPane).top);
  EXPECT_TRUE(ToolbarItemChecked());
}

TEST_F(FrameToolbarTest, ClicksOnTheBandsButtonsRunTheFramesCommands) {
  const QZTOOLBARLAYOUTENTRY layout[] = {
      {kOpen, 0, 0, 0}, {0, 0, 0, 0}, {kAutoCrossfade, 0, 0, 0}, {kSnapping, 0, 0, 0}, {kRenderAs, 0, 0, 0}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key, kMainToolbarId, layout, 5));
  Reopen();
  ASSERT_EQ((std::vector<int>{static_cast<int>(kOpen), 0, static_cast<int>(kAutoCrossfade),
                              static_cast<int>(kSnapping), static_cast<int>(kRenderAs)}),
            Commands());
  for (UINT command : {kAutoCrossfade, kSnapping}) {
    BOOL before = FALSE, after = FALSE;
    ASSERT_TRUE(PreferenceCommands_GetCheck(command, &before));
    outcomes.clear();
    Click(command);
    ASSERT_EQ(1u, outcomes.size()) << command;
    EXPECT_EQ(command, outcomes[0].id);
    ASSERT_TRUE(PreferenceCommands_GetCheck(command, &after));
    EXPECT_NE(before, after) << command;
    // The button's check follows the switch on the next refresh.
    FrameToolbar_UpdateMain();
    EXPECT_EQ(after != FALSE, SendMessageW(Toolbar(), TB_ISBUTTONCHECKED, command, 0) != 0) << command;
  }
  // Render As is built: enabled, a click sends it (an empty project has nothing to render: no dialog).
  FrameToolbar_UpdateMain();
  EXPECT_TRUE(SendMessageW(Toolbar(), TB_ISBUTTONENABLED, kRenderAs, 0));
  outcomes.clear();
  Click(kRenderAs);
  ASSERT_EQ(1u, outcomes.size());
  EXPECT_EQ(kRenderAs, outcomes[0].id);
  EXPECT_EQ(1, outcomes[0].result);
}

TEST_F(FrameToolbarTest, TheSyncButtonsSwitchTheGeneratorsAndShowTheirStates) {
  constexpr UINT kListen = CMD_SYNC_LISTEN_TO_MTC, kGenerateMtc = CMD_SYNC_GENERATE_MTC, kGenerateClock = CMD_SYNC_GENERATE_MIDI;
  CMIDIEngine* engine = nullptr;
  ASSERT_EQ(S_OK, MIDIEngine_Create(&engine));
  CaptureOutput timeCode, clock;
  // The engine, its outputs and the generators' states go back however the test ends.
  struct Restore {
    CMIDIEngine* engine;
    ~Restore() {
      MidiSync_Reset();
      MIDIEngine_SetGlobal(nullptr);
      engine->Release();
    }
  } restore{engine};
  MIDIEngine_SetGlobal(engine);
  ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncTimeCode, &timeCode));
  ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock));
  const QZTOOLBARLAYOUTENTRY layout[] = {{kListen, 0, 0, 0}, {kGenerateMtc, 0, 0, 0}, {kGenerateClock, 0, 0, 0}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key, kMainToolbarId, layout, 3));
  Reopen();
  auto state = [&](UINT command) { return SendMessageW(Toolbar(), TB_GETSTATE, command, 0) & (TBSTATE_ENABLED | TBSTATE_CHECKED); };
  constexpr LRESULT kOn = TBSTATE_ENABLED | TBSTATE_CHECKED, kEnabled = TBSTATE_ENABLED;
  FrameToolbar_UpdateMain();
  EXPECT_EQ(kEnabled, state(kGenerateMtc));
  EXPECT_EQ(kEnabled, state(kGenerateClock));
  EXPECT_EQ(kEnabled, state(kListen)) << "stopped: external sync may be switched on";

  const struct {
    UINT command;
    bool clockOn, timeCodeOn;
  } clicks[] = {{kGenerateClock, true, false}, {kGenerateMtc, true, true}, {kGenerateClock, false, true},
                {kGenerateMtc, false, false}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.command);
    outcomes.clear();
    Click(c.command);
    ASSERT_EQ(1u, outcomes.size());
    EXPECT_EQ(c.command, outcomes[0].id);
    EXPECT_EQ(c.clockOn, MidiSync_IsSending(kMidiSyncClock) != FALSE);
    EXPECT_EQ(c.timeCodeOn, MidiSync_IsSending(kMidiSyncTimeCode) != FALSE);
    FrameToolbar_UpdateMain();
    EXPECT_EQ(c.clockOn ? kOn : kEnabled, state(kGenerateClock));
    EXPECT_EQ(c.timeCodeOn ? kOn : kEnabled, state(kGenerateMtc));
  }
  // Without a MIDI engine the generators' buttons are disabled.
  MIDIEngine_SetGlobal(nullptr);
  FrameToolbar_UpdateMain();
  EXPECT_EQ(0, state(kGenerateMtc));
  EXPECT_EQ(0, state(kGenerateClock));
}

TEST_F(FrameToolbarTest, TheStoredLayoutAndPlacementComeBackAfterARestartAndDamagedOnesGiveTheDefaults) {
  const int defaultCount = Toolbar_GetDefaultLayout(kMainToolbarId, nullptr, 0);
  const QZTOOLBARLAYOUTENTRY custom[] = {{kSave, 0, 0, 0}, {kOpen, 0, 0, 0}};
  const uint8_t fifteenBytes[15] = {};
  const QZTOOLBARLAYOUTENTRY twice[] = {{kOpen, 0, 0, 0}, {kOpen, 0, 0, 0}};
  const QZTOOLBARLAYOUTENTRY lowCommand[] = {{200, 0, 0, 0}};
  WindowSetEntry tall{};
  tall.right = 300;
  tall.bottom = 40;
  const uint8_t shortPlacement[39] = {};
  const struct {
    const char* name;
    const void* layout;
    DWORD layoutBytes;
    const void* placement;
    DWORD placementBytes;
    std::vector<int> commands;  // empty: the default layout
  } kCases[] = {
      // A taller stored height leaves no strip: the band fits the buttons.
      {"customised", custom, sizeof(custom), &tall, sizeof(tall), {static_cast<int>(kSave), static_cast<int>(kOpen)}},
      {"15 bytes", fifteenBytes, sizeof(fifteenBytes), shortPlacement, sizeof(shortPlacement), {}},
      {"a command twice", twice, sizeof(twice), nullptr, 0, {}},
      {"a command below 256", lowCommand, sizeof(lowCommand), nullptr, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // What the last session left in the settings store.
    Frame_Teardown(g_appState.instance);
    ASSERT_EQ(S_OK, QzSetMetricBinary(key, kLayoutMetric, c.layout, c.layoutBytes));
    if (c.placement) ASSERT_EQ(S_OK, QzSetMetricBinary(key, kPlacementMetric, c.placement, c.placementBytes));
    else QzDeleteMetric(key, kPlacementMetric);
    frame = Frame_Create(g_appState.instance, nullptr);
    ASSERT_NE(frame, nullptr);
    Size();
    const std::vector<int> commands = Commands();
    if (c.commands.empty()) EXPECT_EQ(defaultCount, static_cast<int>(commands.size()));
    else EXPECT_EQ(c.commands, commands);
    ExpectBandFitsButtons();
  }

  // At exit the pane's placement is stored, a 40-byte record of the band's docked state.
  Reopen();
  WindowSetEntry stored{};
  DWORD bytes = sizeof(stored);
  ASSERT_EQ(S_OK, QzGetMetricBinary(key, kPlacementMetric, &stored, &bytes));
  EXPECT_EQ(sizeof(WindowSetEntry), bytes);
  EXPECT_EQ(static_cast<uint32_t>(DOCKF_ALLOWED | DOCKF_ATTACHED | DOCKF_TOOLBAR_STYLE), stored.flags);
  EXPECT_EQ(1u, stored.dockA >> 16);
  EXPECT_EQ(kFrameBandTop, stored.top);
  const RECT pane = ChildRect(FrameToolbar_Pane(0));
  EXPECT_EQ(pane.bottom - pane.top, stored.bottom - stored.top);
}

// The frame loads the toolbar strip with the skin's bitmaps: the main
// toolbar shows its images at their size, the script editor's strip-coded
// buttons point into the loaded strip, the menus take their images from it
// with the toolbar hidden too, and a colour change hands the toolbar the
// reloaded lists.
TEST_F(FrameToolbarTest, TheLoadedStripGivesTheToolbarAndTheMenusTheirImages) {
  ASSERT_NE(g_toolbarImages.normal, nullptr) << "the built-in main button strip";
  EXPECT_GT(g_toolbarImages.count, Command_GetImageIndex(kOpen)) << "Open's image is in the strip";
  // Every button of the main commands' table draws from the main strip itself,
  // not from the strips appended after it.
  for (int i = 0; const TBBUTTON* button = CommandButtons_MainTableEntry(i); ++i) {
    if (button->fsStyle & BTNS_SEP) continue;
    SCOPED_TRACE(button->idCommand);
    EXPECT_LT(button->iBitmap, g_skinBitmaps.firstOtherGlyph);
  }
  EXPECT_EQ(g_toolbarImages.width, 16);
  HWND toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)), g_toolbarImages.normal);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETHOTIMAGELIST, 0, 0)), g_toolbarImages.hot);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0)), g_toolbarImages.disabled);
  const LRESULT size = SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0);
  EXPECT_GT(LOWORD(size), g_toolbarImages.width) << "buttons around the loaded images";
  EXPECT_GT(HIWORD(size), g_toolbarImages.height);
  // The script editor's buttons (strip 3) are decoded into the loaded strip.
  if (g_skinBitmaps.firstScriptGlyph > 0) {
    EXPECT_EQ(Command_GetImageIndex(CMD_SCRIPT_RUN_FILE), g_skinBitmaps.firstScriptGlyph);
    EXPECT_EQ(Command_GetImageIndex(CMD_SCRIPT_SWITCH_TO_SCRIPT_B), g_skinBitmaps.firstScriptGlyph + 4);
  }

  // With the toolbar hidden the File menu still shows Open's image.
  ASSERT_EQ(S_OK, Send(CMD_VIEW_TOOLBAR).result);
  ASSERT_EQ(MainToolbar_Get(), nullptr);
  HMENU file = GetSubMenu(GetMenu(frame), 0);
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  MENUITEMINFOW info{sizeof(info)};
  info.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(file, kOpen, FALSE, &info));
  EXPECT_EQ(info.hbmpItem, HBMMENU_CALLBACK);
  SendMessageW(frame, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  ASSERT_EQ(S_OK, Send(CMD_VIEW_TOOLBAR).result);

  // A colour change reloads the strip; the toolbar holds the new lists.
  SendMessageW(frame, WM_SYSCOLORCHANGE, 0, 0);
  toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(g_toolbarImages.normal, nullptr);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)), g_toolbarImages.normal);
  EXPECT_EQ(ImageList_GetImageCount(g_toolbarImages.normal), g_toolbarImages.count);
}

// The main toolbar floats when its surface is dragged more than 10 pixels
// down out of the band, keeps its buttons, comes back floating after a
// restart, docks again when its caption's top is dragged to the band's top,
// and closing it while floating hides the toolbar.
TEST_F(FrameToolbarTest, TheMainToolbarFloatsByDragAndDocksAtTheBandsTop) {
  HWND pane = FrameToolbar_Pane(0);
  ASSERT_NE(pane, nullptr);
  const std::vector<int> commands = Commands();
  const RECT docked = ChildRect(pane);
  RECT start{};
  GetWindowRect(pane, &start);
  // A press on the pane's own surface left of the buttons, then moves as the captured window receives them.
  const POINT press{1, (docked.bottom - docked.top) / 2};
  ASSERT_EQ(ChildWindowFromPointEx(pane, press, CWP_SKIPINVISIBLE), pane) << "not over the toolbar";
  auto moveBy = [&](int dx, int dy) {
    HWND captured = GetCapture();
    ASSERT_NE(captured, nullptr);
    POINT at{start.left + press.x + dx, start.top + press.y + dy};
    ScreenToClient(captured, &at);
    SendMessageW(captured, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  };
  SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
  ASSERT_EQ(GetCapture(), pane);
  moveBy(30, 8);
  EXPECT_FALSE(FrameToolbar_IsFloating(0)) << "held in the band up to 10 pixels";
  moveBy(30, 120);
  ASSERT_TRUE(FrameToolbar_IsFloating(0));
  moveBy(60, 200);
  SendMessageW(GetCapture(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(FrameToolbar_Pane(0), pane);
  EXPECT_EQ(GetAncestor(pane, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(pane, GW_OWNER), frame);
  EXPECT_NE(GetWindowLongW(pane, GWL_STYLE) & WS_CAPTION, 0);
  RECT floating{};
  GetWindowRect(pane, &floating);
  EXPECT_EQ(floating.left, start.left + 60);
  EXPECT_EQ(floating.top, start.top + 200);
  EXPECT_EQ(Commands(), commands);
  EXPECT_EQ(kFrameBandTop, Frame_GetContext()->layoutValues.bandHeight) << "the band closed up";
  EXPECT_EQ(kFrameBandTop, DockAreaTop());
  EXPECT_TRUE(ToolbarItemChecked());

  // Stored floating at exit, floating again where it was after a restart.
  Reopen();
  pane = FrameToolbar_Pane(0);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(FrameToolbar_IsFloating(0));
  RECT again{};
  GetWindowRect(pane, &again);
  EXPECT_EQ(again.left, floating.left);
  EXPECT_EQ(again.top, floating.top);
  EXPECT_EQ(kFrameBandTop, DockAreaTop());

  // Its caption dragged up until its top meets the band's top: docked.
  POINT clientTop{0, 0};
  ClientToScreen(frame, &clientTop);
  const POINT grip{again.left + 20, again.top + 4};
  ASSERT_EQ(SendMessageW(pane, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
  SendMessageW(pane, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grip.x, grip.y));
  ASSERT_EQ(GetCapture(), pane);
  for (int top : {static_cast<int>(again.top) - 50, static_cast<int>(clientTop.y) + 20, static_cast<int>(clientTop.y) + 2}) {
    if (GetCapture() != pane) break;
    POINT at{grip.x, grip.y + top - again.top};
    ScreenToClient(pane, &at);
    SendMessageW(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
  EXPECT_FALSE(FrameToolbar_IsFloating(0));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetParent(pane), frame);
  EXPECT_EQ(ChildRect(pane).top, kFrameBandTop);
  EXPECT_EQ(ChildRect(pane).bottom - ChildRect(pane).top, docked.bottom - docked.top);
  EXPECT_EQ(ChildRect(pane).bottom, DockAreaTop());

  // Closing the floating pane hides the toolbar.
  FrameToolbar_SetFloating(0, TRUE, POINT{300, 300});
  ASSERT_TRUE(FrameToolbar_IsFloating(0));
  SendMessageW(pane, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(FrameToolbar_Pane(0), nullptr);
  EXPECT_FALSE(ToolbarItemChecked());
}

TEST_F(FrameToolbarTest, CustomiseToolbarRunsTheDialogOnTheMainToolbar) {
  // The system's customise dialog is modal: answer it by closing it as soon as it shows.
  static HWND s_frame = nullptr;
  static int s_dialogs = 0;
  s_frame = frame;
  s_dialogs = 0;
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_ACTIVATE) {
          HWND window = reinterpret_cast<HWND>(wParam);
          if (window != s_frame && GetWindow(window, GW_OWNER)) {
            ++s_dialogs;
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
          }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const std::vector<int> before = Commands();
  EXPECT_EQ(S_OK, Send(CMD_OPTIONS_CUSTOMIZE_TOOLBAR).result);
  UnhookWindowsHookEx(hook);
  EXPECT_GE(s_dialogs, 1);
  EXPECT_FALSE(MainToolbar_Get()->IsCustomizing());
  EXPECT_EQ(before, Commands());
}

}  // namespace
