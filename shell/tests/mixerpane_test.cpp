// The frame's Mixer and Surround Panner dock windows: the mixer fills its
// tool window with the current project's strips (a new project's channel
// lists built from the host mixer, which nothing else has done yet), a bus
// inserted by the frame's command gets a strip, closing the tool window takes
// the mixer with it and reopening it brings the mixer back; the panner opens
// in its own tool window.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixer/tests/windowsinks.h"
#include "audio/mixerwindowmodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/changecodes.h"
#include "framework/engineprefs.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/commandids.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/mixerpane.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framefixture.h"
#include "ui/toolbars/toolbarwrapper.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "persistence/undocommands.h"
#include "shell/files/projectfiles.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/mixervisibility.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/busrowsstate.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "shell/startup/programservices.h"

namespace {

using framefixture::FrameTest;

class MixerPaneTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (HasFatalFailure()) return;
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    MixerWindowSinks_Install(true);
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 4, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(nullptr, Project_GetBusList(App_CurrentProject)) << "a new project starts without channel lists";
    // The preview strip hidden, whatever the commands of other tests left.
    savedSettings = g_mixerSettings;
    savedRowSettings = g_busRowSettings;
    g_mixerSettings.showPreview = FALSE;
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(S_OK, MixerPane_Start());
  }
  void TearDown() override {
    MixerPane_Stop();
    ProgramServices_UninstallPaneHosts();
    if (App_CurrentProject) Project_ReleaseChannelLists(App_CurrentProject, 0, TRUE);
    HostMixer_Shutdown();
    if (engine) engine->Release();
    MixerWindowSinks_Install(false);
    ModelServices_SetMixerWindow(nullptr);
    ModelServices_SetHostMixer(nullptr);
    g_mixerSettings = savedSettings;
    g_busRowSettings = savedRowSettings;
    FrameTest::TearDown();
  }
  static DockWindow* Tool(UINT command) {
    for (int kind = 0; kind < kWindowSetKinds; ++kind)
      if (WindowSet_KindCommand(kind) == command) return DockManager_FindKind(Frame_GetContext()->docks, kind);
    return nullptr;
  }
  // The idle step's refresh of what the commands changed.
  static void Refresh() {
    RefreshMasks masks;
    masks.project = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_PROJECT], 0));
    masks.ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_UI], 0));
    Frame_ApplyRefresh(Frame_GetContext(), masks, TRUE);
  }
  static int ShownStrips() {
    OutMix* pane = MixerWindow_Pane();
    int shown = 0;
    for (int i = 0; pane && i < pane->StripCount(); ++i) shown += pane->IsShown(pane->StripAt(i)) ? 1 : 0;
    return shown;
  }

  // Insert > Audio Bus, and the bus it made once the views heard of it.
  MixerChannel* InsertedBus() {
    Send(CMD_INSERT_AUDIO_BUS);
    Refresh();
    return Project_GetBusByKind(App_CurrentProject, kMixerBus, 1);
  }
  // The main timeline with its audio bus rows shown and laid out.
  TrackViewContext* BusRowsStrip() {
    TrackViewContext* strip = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
    if (!strip) return nullptr;
    if (!g_appPrefs.editing.showAudioBusTracks) Send(CMD_VIEW_AUDIO_BUS_TRACKS);
    // Room for the master's and the bus's rows.
    savedRowSettings = g_busRowSettings;
    g_busRowSettings.paneHeight = 260;
    ShowWindow(frame, SW_SHOW);
    MoveWindow(frame, 0, 0, 1200, 900, TRUE);
    Pump();
    TrackView_RelayoutPanes(strip);
    BusHeaderArea_LayoutHeaders(strip);
    return strip;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  static void Mouse(HWND window, UINT message, POINT p, WPARAM keys = 0) {
    POINT screen = p;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(window, message, keys, MAKELPARAM(p.x, p.y));
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static void RightClick(HWND window, POINT p) {
    Mouse(window, WM_MOUSEMOVE, p);
    Mouse(window, WM_RBUTTONDOWN, p, MK_RBUTTON);
    Mouse(window, WM_RBUTTONUP, p);
    Pump();
  }
  static void DoubleClick(HWND window, POINT p) {
    Mouse(window, WM_MOUSEMOVE, p);
    Mouse(window, WM_LBUTTONDOWN, p, MK_LBUTTON);
    Mouse(window, WM_LBUTTONUP, p);
    Mouse(window, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
    Mouse(window, WM_LBUTTONUP, p);
    Pump();
  }

  QzMixerEngine* engine = nullptr;
  MixerSettings savedSettings{};
  BusRowSettings savedRowSettings{};
};

// A bus row of the main timeline reaches the mixer: a double click on the
// row's bus icon brings the mixer up; the row's menu item "Hide in mixer"
// takes the bus's strip out of the mixer (the selected track's flag with it,
// the project counts as changed, no undo step) and, checked, puts it back;
// the row's automation controls and the strip's go together whichever of
// the two the user switches; with the rows' keys the timeline's command
// hides the focused bus.
TEST_F(MixerPaneTest, TheBusRowsIconHiddenFlagAndAutomationControlsReachTheMixer) {
  QZPROJECT* project = App_CurrentProject;
  Send(CMD_INSERT_AUDIO_BUS);
  Refresh();
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(nullptr, bus);
  if (Tool(CMD_VIEW_MIXER)) Send(CMD_VIEW_MIXER);
  ASSERT_EQ(nullptr, MixerWindow_Handle());
  TrackViewContext* strip = BusRowsStrip();
  ASSERT_NE(nullptr, strip);
  Send(CMD_INSERT_AUDIO_TRACK);
  QZTRACK* track = TrackView_GetFocusTrackRecord(strip);
  ASSERT_NE(nullptr, track);
  STrackViewBusContext* row = BusRows_ContextForBus(strip, bus);
  ASSERT_NE(nullptr, row);
  const BusRowRecord* record = BusRows_RecordOfContext(row);
  ASSERT_NE(nullptr, record);
  const RECT icon = record->header.numberBox, name = record->header.nameBox;
  ASSERT_LT(icon.left, icon.right);

  // The bus icon, double-clicked.
  DoubleClick(strip->window, Centre(icon));
  ASSERT_NE(nullptr, Tool(CMD_VIEW_MIXER)) << "the bus icon opens the mixer";
  ASSERT_NE(nullptr, MixerWindow_Handle());
  OutMix* pane = MixerWindow_Pane();
  MixerStrip* busStrip = pane->FindStrip(bus);
  ASSERT_NE(nullptr, busStrip);
  EXPECT_TRUE(pane->IsShown(busStrip));
  const int total = pane->GetTotalStripWidth();
  // Open already, the icon leaves it open.
  DoubleClick(strip->window, Centre(icon));
  EXPECT_NE(nullptr, MixerWindow_Handle());

  // Hide in mixer, from the row's menu.
  const int32_t steps = Undo_GetStepCount(project, CMD_EDIT_UNDO);
  App_MarkProjectClean(project);
  {
    busrows_test::MenuPicker pick(CMD_BUS_HIDE_IN_MIXER);
    RightClick(strip->window, Centre(name));
    ASSERT_TRUE(pick.Found());
    EXPECT_FALSE(pick.Find(CMD_BUS_HIDE_IN_MIXER)->checked);
  }
  EXPECT_EQ(1, row->hiddenInMixer);
  ASSERT_TRUE(track->flags & QZTRACK_F_SELECTED) << "the inserted track is selected";
  EXPECT_TRUE(Track_IsMixerHidden(track)) << "the selected bus takes the selected track with it";
  EXPECT_FALSE(pane->IsShown(busStrip)) << "the hidden bus has no strip in the mixer";
  EXPECT_EQ(1, ShownStrips());
  EXPECT_EQ(total - busStrip->width - 1, pane->GetTotalStripWidth());
  EXPECT_TRUE(Project_IsDirty(project)) << "the file keeps the flag: closing asks to save it";
  EXPECT_EQ(steps, Undo_GetStepCount(project, CMD_EDIT_UNDO)) << "no undo step";
  {
    busrows_test::MenuPicker pick(CMD_BUS_HIDE_IN_MIXER);
    RightClick(strip->window, Centre(name));
    ASSERT_TRUE(pick.Found());
    EXPECT_TRUE(pick.Find(CMD_BUS_HIDE_IN_MIXER)->checked) << "the item is checked while hidden";
  }
  EXPECT_EQ(0, row->hiddenInMixer);
  EXPECT_FALSE(Track_IsMixerHidden(track));
  EXPECT_TRUE(pane->IsShown(busStrip));
  EXPECT_EQ(2, ShownStrips());
  EXPECT_EQ(total, pane->GetTotalStripWidth());

  // The row's automation controls switch the strip's fader to automation.
  ASSERT_EQ(0, busStrip->automationMode);
  const int32_t shown = row->showAutomationControls;
  {
    busrows_test::MenuPicker pick(CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS);
    RightClick(strip->window, Centre(name));
    ASSERT_TRUE(pick.Found());
  }
  EXPECT_NE(shown, row->showAutomationControls);
  EXPECT_EQ(row->showAutomationControls, busStrip->automationMode) << "the strip follows the row";
  // The strip's automation settings menu switches them back, the row with it
  // (the mixer floats wide enough for both strips).
  DockWindow_Float(Tool(CMD_VIEW_MIXER), RECT{40, 20, 640, 420});
  Pump();
  ASSERT_LT(busStrip->automationSettings.left, busStrip->automationSettings.right);
  {
    busrows_test::MenuPicker pick(CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS);
    HWND mixer = MixerWindow_Handle();
    Mouse(mixer, WM_MOUSEMOVE, Centre(busStrip->automationSettings));
    Mouse(mixer, WM_LBUTTONDOWN, Centre(busStrip->automationSettings), MK_LBUTTON);
    Mouse(mixer, WM_LBUTTONUP, Centre(busStrip->automationSettings));
    Pump();
    ASSERT_TRUE(pick.Found());
  }
  EXPECT_EQ(shown, busStrip->automationMode);
  EXPECT_EQ(shown, row->showAutomationControls) << "the row follows the strip";

  // With the bus rows' keys (a click on the row, which brings the timeline
  // forward with the keyboard), the timeline's command hides the focused bus.
  SetForegroundWindow(frame);
  SetFocus(strip->window);
  Mouse(strip->window, WM_MOUSEMOVE, Centre(name));
  Mouse(strip->window, WM_LBUTTONDOWN, Centre(name), MK_LBUTTON);
  Mouse(strip->window, WM_LBUTTONUP, Centre(name));
  Pump();
  ASSERT_EQ(bus, TrackView_GetFocusedBus(strip));
  SendMessageW(strip->window, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
  EXPECT_EQ(1, row->hiddenInMixer);
  EXPECT_TRUE(Track_IsMixerHidden(track));
  EXPECT_FALSE(pane->IsShown(busStrip));
  SendMessageW(strip->window, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
  EXPECT_EQ(0, row->hiddenInMixer);
  EXPECT_TRUE(pane->IsShown(busStrip));
}

// The track's hide command (sent to the main timeline for its focus track)
// sets the track's flag without an undo step, and again clears it; a video
// track has none.
TEST_F(MixerPaneTest, HideInMixerOnTheFocusTrackSetsItsFlag) {
  QZPROJECT* project = App_CurrentProject;
  TrackViewContext* strip = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  ASSERT_NE(nullptr, strip);
  Send(CMD_INSERT_AUDIO_TRACK);
  QZTRACK* track = TrackView_GetFocusTrackRecord(strip);
  ASSERT_NE(nullptr, track);
  ASSERT_EQ(QZTRACK_AUDIO, track->type);
  App_MarkProjectClean(project);
  SendMessageW(strip->window, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
  EXPECT_TRUE(Track_IsMixerHidden(track));
  EXPECT_TRUE(Project_IsDirty(project));
  SendMessageW(strip->window, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
  EXPECT_FALSE(Track_IsMixerHidden(track));
}

TEST_F(MixerPaneTest, TheMixerFillsItsDockWindowAndFollowsItsCommands) {
  DockWindow* tool = Tool(CMD_VIEW_MIXER);
  if (!tool) {
    Send(CMD_VIEW_MIXER);
    tool = Tool(CMD_VIEW_MIXER);
  }
  ASSERT_NE(nullptr, tool);
  HWND mixer = MixerWindow_Handle();
  ASSERT_NE(nullptr, mixer);
  EXPECT_EQ(tool->window, GetParent(mixer));
  RECT toolClient{}, mixerRect{};
  GetClientRect(tool->window, &toolClient);
  GetClientRect(mixer, &mixerRect);
  EXPECT_EQ(toolClient.right, mixerRect.right);
  EXPECT_EQ(toolClient.bottom, mixerRect.bottom);
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(nullptr, Project_GetMasterBus(project));
  EXPECT_NE(nullptr, MixerWindow_Pane()->FindStrip(Project_GetMasterBus(project)));
  EXPECT_EQ(1, ShownStrips()) << "the master alone";
  // Insert > Audio Bus through the frame: a bus, and its strip after the refresh.
  Send(CMD_INSERT_AUDIO_BUS);
  Refresh();
  ASSERT_EQ(1, Project_GetBusCount(project));
  EXPECT_NE(nullptr, MixerWindow_Pane()->FindStrip(Project_GetBusByKind(project, kMixerBus, 1)));
  EXPECT_EQ(2, ShownStrips());
  // The tool window closed takes the mixer with it; opened again, the mixer is back.
  Send(CMD_VIEW_MIXER);
  EXPECT_EQ(nullptr, Tool(CMD_VIEW_MIXER));
  EXPECT_EQ(nullptr, MixerWindow_Handle());
  Send(CMD_VIEW_MIXER);
  ASSERT_NE(nullptr, Tool(CMD_VIEW_MIXER));
  ASSERT_NE(nullptr, MixerWindow_Handle());
  EXPECT_EQ(Tool(CMD_VIEW_MIXER)->window, GetParent(MixerWindow_Handle()));
  EXPECT_EQ(MixerWindow_Handle(), GetFocus()) << "the opened mixer has the focus";
  EXPECT_EQ(2, ShownStrips());
}

// The mixer's key (the key map sends its command with a key's code) brings
// an open mixer forward: floating behind another window it comes to the
// front, and only in front does the key close it; docked it is its column's
// tab again. The menu's item closes it wherever it is.
TEST_F(MixerPaneTest, TheMixersKeyBringsItForwardAndClosesItOnlyInFront) {
  const auto pressKey = [&] { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(CMD_VIEW_MIXER, 1), 0); };
  if (!Tool(CMD_VIEW_MIXER)) Send(CMD_VIEW_MIXER);
  DockWindow* tool = Tool(CMD_VIEW_MIXER);
  ASSERT_NE(nullptr, tool);
  DockWindow_Float(tool, RECT{40, 20, 440, 320});
  ASSERT_FALSE(DockWindow_IsDocked(tool));
  // Another window of the user's in front of it.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 30, 10, 500, 400, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, other);
  SetForegroundWindow(other);
  ASSERT_NE(tool->window, GetForegroundWindow());
  pressKey();
  ASSERT_EQ(tool, Tool(CMD_VIEW_MIXER)) << "behind another window the key brings it forward";
  EXPECT_EQ(tool->window, GetForegroundWindow());
  EXPECT_NE(nullptr, MixerWindow_Handle());
  pressKey();
  EXPECT_EQ(nullptr, Tool(CMD_VIEW_MIXER)) << "in front the key closes it";
  EXPECT_EQ(nullptr, MixerWindow_Handle());
  DestroyWindow(other);

  // Docked, behind the panner's tab in its column: the key shows it as the
  // column's tab; the menu closes it.
  Send(CMD_VIEW_MIXER);
  tool = Tool(CMD_VIEW_MIXER);
  ASSERT_NE(nullptr, tool);
  DockArea* area = Frame_GetContext()->docks->mainArea;
  RECT areaRect{};
  GetClientRect(area->window, &areaRect);
  if (!DockWindow_IsDocked(tool)) DockWindow_SetState(tool, DOCKF_ATTACHED, DockWordA(0, 0), 0, &areaRect);
  ASSERT_TRUE(DockWindow_IsDocked(tool));
  const int column = DockArea_FindColumnOfWindow(area, tool);
  ASSERT_GE(column, 0);
  if (!Tool(CMD_VIEW_SURROUND_PANNER)) Send(CMD_VIEW_SURROUND_PANNER);
  DockWindow* panner = Tool(CMD_VIEW_SURROUND_PANNER);
  ASSERT_NE(nullptr, panner);
  if (DockWindow_IsDocked(panner)) DockWindow_SetState(panner, DOCKF_ATTACHED | DOCKF_ALLOWED, 0, 0, nullptr);
  DockWindow_SetState(panner, DOCKF_ATTACHED, DockWordA(0, kDockWordColumnNamed | kDockWordTabbed),
                      DockWordB(0, column, 1, true), &areaRect);
  ASSERT_EQ(column, DockArea_FindColumnOfWindow(area, panner)) << "the panner is a tab of the mixer's column";
  DockArea_SelectTab(area, panner, false);
  ASSERT_EQ(panner, area->columns[column].active);
  pressKey();
  EXPECT_EQ(tool, Tool(CMD_VIEW_MIXER)) << "a docked mixer stays open for its key";
  EXPECT_EQ(tool, area->columns[column].active) << "its tab is shown";
  EXPECT_NE(nullptr, MixerWindow_Handle());
  Send(CMD_VIEW_MIXER);
  EXPECT_EQ(nullptr, Tool(CMD_VIEW_MIXER)) << "the menu's item closes it";
  Send(CMD_VIEW_SURROUND_PANNER);
}

// The frame's Dim and Downmix commands (their keys, Ctrl+Shift+F12 for Dim)
// work whether the mixer is open or not: closed, Dim flips the stored
// preference and Downmix the host mixer's monitor switch; open, the mixer
// runs them and its header's buttons follow. Either way the control
// surfaces hear of a transport-options change once per press.
TEST_F(MixerPaneTest, DimAndDownmixWorkFromTheFrameWithTheMixerOpenOrClosed) {
  struct Feed final : IModelControlSurfaceFeed {
    HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void*) override {
      types.push_back(change.type);
      return S_OK;
    }
    int IsActive() override { return -1; }
    void RefreshChannelList() override {}
    std::vector<int32_t> types;
  } feed;
  IModelControlSurfaceFeed* const savedFeed = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(&feed);
  const int32_t savedDim = g_enginePrefs.dimMixerOutput;
  const auto pressKey = [&](UINT command) { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 1), 0); };
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "mixer open" : "mixer closed");
    if ((Tool(CMD_VIEW_MIXER) != nullptr) != open) Send(CMD_VIEW_MIXER);
    ASSERT_EQ(open, MixerWindow_Handle() != nullptr);
    HWND bar = nullptr;
    if (open) {
      bar = ToolbarWrapper_GetToolbar(MixerWindow_Pane()->header.toolbar);
      ASSERT_NE(nullptr, bar) << "the mixer's header has its buttons";
    }
    for (int press = 0; press < 2; ++press) {
      feed.types.clear();
      const int32_t dim = g_enginePrefs.dimMixerOutput;
      pressKey(CMD_MIXER_DIM);
      EXPECT_EQ(dim ? 0 : 1, g_enginePrefs.dimMixerOutput);
      if (bar) {
        EXPECT_EQ(g_enginePrefs.dimMixerOutput != 0, SendMessageW(bar, TB_ISBUTTONCHECKED, CMD_MIXER_DIM, 0) != 0);
      }
      const BOOL downmix = MixerWindow_IsDownmixOn();
      pressKey(CMD_MIXER_DOWNMIX);
      EXPECT_EQ(!downmix, !!MixerWindow_IsDownmixOn());
      if (bar) {
        EXPECT_EQ(MixerWindow_IsDownmixOn() != FALSE, SendMessageW(bar, TB_ISBUTTONCHECKED, CMD_MIXER_DOWNMIX, 0) != 0);
      }
      EXPECT_EQ(feed.types, (std::vector<int32_t>{kChangeKindTransportOptions, kChangeKindTransportOptions}));
    }
  }
  g_enginePrefs.dimMixerOutput = savedDim;
  ModelServices_SetControlSurfaceFeed(savedFeed);
}

// The panner's next and previous target move the main timeline with them
// (through the frame's mixer host): the track focus to the track, and a bus's
// row selected and focused.
TEST_F(MixerPaneTest, ThePannersTargetStepsMoveTheTimelinesTrackFocusAndBusRow) {
  QZPROJECT* project = App_CurrentProject;
  for (int i = 0; i < 3; ++i) Send(CMD_INSERT_AUDIO_TRACK);
  MixerChannel* bus = InsertedBus();
  ASSERT_NE(nullptr, bus);
  TrackViewContext* strip = BusRowsStrip();
  ASSERT_NE(nullptr, strip);
  ASSERT_GE(Project_GetTrackCount(project), 3);
  for (int index : {0, 2}) {
    MixerWindow_FocusTrack(Project_GetTrackAt(project, index));
    EXPECT_EQ(index, TrackView_GetFocusTrack(strip));
  }
  MixerWindow_FocusBusRow(bus);
  EXPECT_EQ(bus, TrackView_GetFocusedBus(strip));
  STrackViewBusContext* row = BusRows_ContextForBus(strip, bus);
  ASSERT_NE(nullptr, row);
  EXPECT_TRUE(Bus_IsSelected(row));
}

TEST_F(MixerPaneTest, TheSurroundPannerOpensInItsOwnDockWindow) {
  if (Tool(CMD_VIEW_SURROUND_PANNER)) Send(CMD_VIEW_SURROUND_PANNER);
  ASSERT_EQ(nullptr, SurroundPanner_Window());
  Send(CMD_VIEW_SURROUND_PANNER);
  DockWindow* tool = Tool(CMD_VIEW_SURROUND_PANNER);
  ASSERT_NE(nullptr, tool);
  ASSERT_NE(nullptr, SurroundPanner_Window());
  EXPECT_EQ(tool->window, GetParent(SurroundPanner_Window()));
  Send(CMD_VIEW_SURROUND_PANNER);
  EXPECT_EQ(nullptr, SurroundPanner_Window());
}

}  // namespace
