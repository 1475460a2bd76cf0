// The time display pane in the frame, with the real transport on the clocked
// silent output: opened from the frame it floats as a tool window of its own
// and shows the cursor in the project's time format; while the project plays
// each idle update shows the play position the engine reached, and the stop
// shows the cursor again. Its pixels are read back from its window. With
// TAVRO_FRAME_SHOT set to a folder the frame and the pane are shown and
// photographed while playing ("timedisplay.bmp"; under an X server).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/base/qzmetric.h"
#include "kernel/tests/menuletters.h"
#include "kernel/text/qzlang.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/project.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksnap.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/docktypes.h"
#include "shell/app/framecontext.h"
#include "shell/startup/programservices.h"
#include "shell/frame/mainloop.h"
#include "shell/tests/dockmouse.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/transport/timedisplay.h"
#include "shell/layouts/windowset.h"
#include "skins/skincolours.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklisttimedisplay.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr COLORREF kCyan = RGB(0, 255, 255);  // the factory text colour 0x00FFFF00
constexpr COLORREF kBlack = RGB(0, 0, 0);

class TimeDisplayTest : public framefixture::FrameOnTransportTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    savedPrefs_ = g_timeDisplayPrefs;
    ProgramServices_InstallAudioServices();
    ASSERT_NO_FATAL_FAILURE(StartTransport());
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(S_OK, TimeDisplay_Start());
    SetWindowPos(frame, nullptr, 20, 20, 1000, 640, SWP_NOZORDER);
  }
  void TearDown() override {
    StopTransport();
    TimeDisplay_Stop();
    ProgramServices_UninstallPaneHosts();
    EndTransport();
    ProgramServices_UninstallAudioServices();
    g_timeDisplayPrefs = savedPrefs_;
    FrameTest::TearDown();
  }
  std::wstring Shown() { return TimeDisplay_GetPane() ? TimeDisplay_GetPane()->timeText : L"<no pane>"; }
  std::wstring TextOf(int64_t time) {
    wchar_t text[64];
    QzNanoTimeToText(&Strip()->timeFormat, time, text, 64);
    return text;
  }
  int64_t TimeOf(const std::wstring& text) {
    int64_t time = -1;
    EXPECT_EQ(S_OK, QzTextToNanoTime(&Strip()->timeFormat, text.c_str(), &time)) << std::string(text.begin(), text.end());
    return time;
  }
  // The pane's client window as the user sees it: pixels of the text colour
  // and of the background.
  struct Pixels {
    int text = 0, background = 0, other = 0;
    RECT textBox = {INT_MAX, INT_MAX, -1, -1};  // around the pixels of the text colour
  };
  Pixels Look() {
    Pixels seen;
    const TimeDisplayPane* pane = TimeDisplay_GetPane();
    if (!pane || !pane->window) return seen;
    UpdateWindow(pane->window);
    RECT client{};
    GetClientRect(pane->window, &client);
    HDC dc = GetDC(pane->window);
    for (int y = 0; y < client.bottom; y += 2)
      for (int x = 0; x < client.right; x += 2) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == kCyan) {
          seen.text++;
          seen.textBox = RECT{std::min<LONG>(seen.textBox.left, x), std::min<LONG>(seen.textBox.top, y),
                              std::max<LONG>(seen.textBox.right, x), std::max<LONG>(seen.textBox.bottom, y)};
        }
        else if (c == kBlack) seen.background++;
        else seen.other++;
      }
    ReleaseDC(pane->window, dc);
    return seen;
  }
  TimeDisplayPrefs savedPrefs_;
};

TEST_F(TimeDisplayTest, ThePaneShowsTheCursorFollowsPlaybackAndShowsTheCursorAgainAtTheStop) {
  ASSERT_NE(nullptr, Strip());
  Strip()->timeFormat.timeFormat = kTimeFormatTime;
  TrackView_SetCursorAndSelection(Strip(), 2 * kSecond + kSecond / 2, 0, 0);
  EXPECT_TRUE(TrackList_IsTimeDisplayDocked()) << "the pane is docked into the track list from the start";
  EXPECT_EQ(1, TimeDisplay_Refresh(TRUE));
  EXPECT_EQ(TextOf(2 * kSecond + kSecond / 2), Shown());

  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  HWND tool = TimeDisplay_GetWindow();
  ASSERT_TRUE(IsWindow(tool));
  FrameContext* context = Frame_GetContext();
  const DockWindow* record = DockManager_FindKind(context->docks, kDockKindTimeDisplay);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(tool, record->window);
  wchar_t title[64] = {};
  GetWindowTextW(tool, title, 64);
  EXPECT_STREQ(QzGetString(nullptr, kStringTimeDisplayTitle), title);
  EXPECT_FALSE(TrackList_IsTimeDisplayDocked()) << "a pane with its own window is not drawn in the track list";

  TimeDisplay_Refresh(FALSE);
  EXPECT_EQ(TextOf(2 * kSecond + kSecond / 2), Shown());
  const Pixels still = Look();
  EXPECT_GT(still.text, 20) << "the time is drawn in the text colour";
  EXPECT_GT(still.background, still.text) << "on the background colour";
  // A cursor move reaches it with the frame's refresh.
  TrackView_SetCursorAndSelection(Strip(), 4 * kSecond, 0, 0);
  App_FlushPendingRefresh();
  EXPECT_EQ(TextOf(4 * kSecond), Shown());

  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump([] { return TransportClient_IsIdleUpdateInstalled() && (TransportClient_GetState() & kTransportPlaying); }));
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    uint32_t format = QZTF_TIME;
    const int64_t reached = TransportClient_GetPositionAs(&format);
    ASSERT_TRUE(Pump([&] { return TransportClient_GetPositionAs(&format) > reached + kSecond / 10; }));
    const int64_t before = TransportClient_GetPositionAs(&format);
    ASSERT_EQ(1, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
    const int64_t after = TransportClient_GetPositionAs(&format);
    // The text is the engine's position at the update, to the format's
    // nearest millisecond (at 44.1 kHz a sample is not a whole number of them).
    const int64_t shown = TimeOf(Shown());
    EXPECT_GE(shown, before - kSecond / 1000);
    EXPECT_LE(shown, after + kSecond / 2000);
    EXPECT_GT(Look().text, 20);
  }
  Photograph(L"timedisplay.bmp", TimeDisplay_GetWindow());
  ASSERT_EQ(S_OK, TransportClient_Stop(project, -1, QZTF_TIME));
  ASSERT_TRUE(Pump([] { return !(TransportClient_GetState() & kTransportPlaying); }));
  ASSERT_TRUE(Pump([&] { return Shown() == TextOf(Strip()->cursor); })) << "shown " << std::string(Shown().begin(), Shown().end());

  // Closed, the pane stays and the track list draws it in its top strip.
  SendMessageW(tool, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return !IsWindow(tool); }));
  EXPECT_EQ(nullptr, TimeDisplay_GetWindow());
  EXPECT_TRUE(TrackList_IsTimeDisplayDocked());
  EXPECT_EQ(1, TimeDisplay_Toggle(FALSE, TRUE)) << "the pane exists";
  EXPECT_EQ(0, TimeDisplay_Toggle(TRUE, TRUE));
  EXPECT_EQ(nullptr, TimeDisplay_GetPane());
  EXPECT_FALSE(TrackList_IsTimeDisplayDocked());
}

// The window reopens where it was closed; turned narrower than high the
// time runs down the pane; closed, the track list's top strip shows the time
// and a drag from its grip floats the pane again.
TEST_F(TimeDisplayTest, ItReopensWhereItClosedTurnsInATallPaneAndSitsInTheTrackList) {
  ASSERT_NE(nullptr, Strip());
  Strip()->timeFormat.timeFormat = kTimeFormatTime;
  TrackView_SetCursorAndSelection(Strip(), 2 * kSecond + kSecond / 2, 0, 0);
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  HWND tool = TimeDisplay_GetWindow();
  SetWindowPos(tool, nullptr, 300, 250, 420, 110, SWP_NOZORDER | SWP_NOACTIVATE);
  const Pixels wide = Look();
  ASSERT_GT(wide.text, 20);
  EXPECT_GT(wide.textBox.right - wide.textBox.left, 2 * (wide.textBox.bottom - wide.textBox.top));
  SetWindowPos(tool, nullptr, 300, 250, 90, 420, SWP_NOZORDER | SWP_NOACTIVATE);
  const Pixels tall = Look();
  ASSERT_GT(tall.text, 20);
  EXPECT_TRUE(TimeDisplay_GetPane()->vertical);
  EXPECT_GT(tall.textBox.bottom - tall.textBox.top, 2 * (tall.textBox.right - tall.textBox.left));

  RECT closedAt{};
  GetWindowRect(tool, &closedAt);
  SendMessageW(tool, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return !IsWindow(tool); }));
  // The strip's track list draws the pane in its top strip.
  ASSERT_TRUE(TrackList_IsTimeDisplayDocked());
  ShowWindow(frame, SW_SHOWNA);
  InvalidateRect(Strip()->window, nullptr, TRUE);
  UpdateWindow(Strip()->window);
  const RECT docked = TrackList_GetState(Strip())->timeDisplay;
  ASSERT_FALSE(IsRectEmpty(&docked)) << "the top strip holds the display";
  int cyan = 0;
  HDC dc = GetDC(Strip()->window);
  for (int y = docked.top; y < docked.bottom; ++y)
    for (int x = docked.left; x < docked.right; ++x) cyan += GetPixel(dc, x, y) == kCyan;
  ReleaseDC(Strip()->window, dc);
  EXPECT_GT(cyan, 5) << "the time in the text colour";

  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  RECT reopened{};
  GetWindowRect(TimeDisplay_GetWindow(), &reopened);
  EXPECT_TRUE(EqualRect(&closedAt, &reopened));
  SendMessageW(TimeDisplay_GetWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([] { return TimeDisplay_GetWindow() == nullptr; }));
  InvalidateRect(Strip()->window, nullptr, TRUE);
  UpdateWindow(Strip()->window);
  EXPECT_TRUE(TrackList_TimeDisplayUndock(Strip()));
  EXPECT_NE(nullptr, TimeDisplay_GetWindow()) << "the grip's drag floats it";
}

// A window set taken while the window is open marks the time display with
// its place; applied, it opens the window there again.
TEST_F(TimeDisplayTest, AWindowSetKeepsTheOpenTimeDisplayAndOpensItAgain) {
  FrameContext* context = Frame_GetContext();
  ASSERT_NE(nullptr, context);
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  HWND tool = TimeDisplay_GetWindow();
  SetWindowPos(tool, nullptr, 260, 180, 380, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT at{};
  GetWindowRect(tool, &at);
  WindowSet_Capture(context);
  const WindowSet captured = *WindowSet_Current();
  EXPECT_EQ(0xFFFFFFFFu, captured.timeDisplay.command);
  EXPECT_EQ(at.left, captured.timeDisplay.left);
  EXPECT_EQ(at.bottom, captured.timeDisplay.bottom);
  SendMessageW(tool, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return !IsWindow(tool); }));
  ASSERT_EQ(S_OK, Frame_ApplyWindowSet(context, captured));
  ASSERT_NE(nullptr, TimeDisplay_GetWindow());
  RECT reopened{};
  GetWindowRect(TimeDisplay_GetWindow(), &reopened);
  EXPECT_TRUE(EqualRect(&at, &reopened));
}

// The docked display's rectangle in the track list's top strip, in screen
// coordinates, as the frame shows it.
RECT DockedDisplayOnScreen(TrackViewContext* strip) {
  InvalidateRect(strip->window, nullptr, TRUE);
  UpdateWindow(strip->window);
  RECT r = TrackList_GetState(strip)->timeDisplay;
  MapWindowPoints(strip->window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A caption drag of the floating display that puts its top-left corner at
// `corner` (screen), the release left to the caller.
void DragCaptionTo(HWND window, POINT corner, WPARAM keys = MK_LBUTTON) {
  using namespace dock_test;
  const POINT from = CaptionPoint(window);
  const RECT r = WindowRect(window);
  const POINT to{from.x + corner.x - r.left, from.y + corner.y - r.top};
  Press(window, from);
  for (int i = 1; i <= 4; ++i) MoveTo(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, keys);
}

// Dragged out of the track list by its grip the display floats with the
// pointer; dragged back by its caption with its corner near the timeline's
// corner it takes the strip's size, and dropped there it closes and the
// strip shows the time again. Further than 40 pixels away, or with Ctrl, it
// keeps its size and stays open.
TEST_F(TimeDisplayTest, DraggedBackToTheTimelinesCornerItSnapsToTheStripAndClosesThere) {
  using namespace dock_test;
  ASSERT_NE(nullptr, Strip());
  ShowWindow(frame, SW_SHOWNA);
  ASSERT_TRUE(TrackList_IsTimeDisplayDocked());
  const RECT docked = DockedDisplayOnScreen(Strip());
  ASSERT_FALSE(IsRectEmpty(&docked)) << "the top strip holds the display";

  // Out by the grip: press, the drag threshold passed, then on to far away.
  POINT grip{docked.left + 8, (docked.top + docked.bottom) / 2};
  ScreenToClient(Strip()->window, &grip);
  SendMessageW(Strip()->window, WM_LBUTTONDOWN, MK_LBUTTON, Point(grip));
  POINT moved{grip.x + 12, grip.y + 6};
  POINT pointer = moved;
  ClientToScreen(Strip()->window, &pointer);
  SetCursorPos(pointer.x, pointer.y);  // where the hand holds the pointer
  SendMessageW(Strip()->window, WM_MOUSEMOVE, MK_LBUTTON, Point(moved));
  HWND tool = TimeDisplay_GetWindow();
  ASSERT_NE(nullptr, tool) << "the grip's drag floats the display";
  ASSERT_EQ(tool, GetCapture()) << "and the drag goes on with its window";
  const POINT screen = pointer;
  const POINT away{screen.x + 260, screen.y + 240};
  for (int i = 1; i <= 4; ++i) MoveTo(POINT{screen.x + (away.x - screen.x) * i / 4, screen.y + (away.y - screen.y) * i / 4});
  Release(away);
  ASSERT_TRUE(IsWindow(tool));
  RECT client{};
  GetClientRect(tool, &client);
  EXPECT_EQ(client.right, docked.right - docked.left) << "the display keeps the strip's size in its window";
  EXPECT_EQ(client.bottom, docked.bottom - docked.top);
  const RECT floated = WindowRect(tool);
  EXPECT_GT(floated.top, docked.top + 200) << "it followed the pointer";

  struct Case {
    const char* name;
    int dx, dy;
    WPARAM keys;
    bool snaps;
  };
  const Case cases[] = {{"beyond forty pixels", 29, 29, MK_LBUTTON, false},
                        {"at the corner with Ctrl", 0, 0, MK_LBUTTON | MK_CONTROL, false},
                        {"near the corner", 12, 20, MK_LBUTTON, true}};
  // The corner the display docks at: the strip's, two pixels above the docked display.
  const POINT corner{docked.left, docked.top - 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(IsWindow(tool));
    DragCaptionTo(tool, POINT{corner.x + c.dx, corner.y + c.dy}, c.keys);
    const RECT shown = WindowRect(tool);
    if (c.snaps) {
      // The size the strip gives it (its display's rectangle and the strip's edges), where the pointer put it.
      EXPECT_EQ(shown.right - shown.left, docked.right - docked.left - kDockSnapWidthInset);
      EXPECT_EQ(shown.bottom - shown.top, docked.bottom - docked.top + 4);
      EXPECT_EQ(shown.left, corner.x + c.dx);
      EXPECT_EQ(shown.top, corner.y + c.dy);
    } else {
      EXPECT_EQ(shown.right - shown.left, floated.right - floated.left);
      EXPECT_EQ(shown.bottom - shown.top, floated.bottom - floated.top);
    }
    Release(POINT{shown.left + 30, shown.top + 4});
    EXPECT_EQ(!c.snaps, IsWindow(tool) != FALSE) << "dropped on the strip it closes";
    EXPECT_EQ(c.snaps, TrackList_IsTimeDisplayDocked() != FALSE);
  }
  EXPECT_EQ(nullptr, TimeDisplay_GetWindow());
  const RECT again = DockedDisplayOnScreen(Strip());
  EXPECT_TRUE(EqualRect(&docked, &again)) << "the strip shows the time where it did";
}

// Dragged onto the dock area the window docks; a window set taken then
// opens it docked in that column again, also when the set comes before the
// display's start step (the frame's creation at start-up); closed, the next
// opening stands there too; a set without it closes it.
TEST_F(TimeDisplayTest, DockedByADragItComesBackDockedFromTheWindowSetAndFromWhereItClosed) {
  using namespace dock_test;
  FrameContext* context = Frame_GetContext();
  ASSERT_NE(nullptr, context);
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  HWND tool = TimeDisplay_GetWindow();
  const RECT area = WindowRect(context->docks->mainArea->window);
  DragCaptionTo(tool, POINT{area.left + (area.right - area.left) / 3, area.top + 10});
  Release(CaptionPoint(tool));
  const DockWindow* record = DockManager_FindKind(context->docks, kDockKindTimeDisplay);
  ASSERT_NE(nullptr, record);
  ASSERT_TRUE(DockWindow_IsDocked(record)) << "dropped on the dock area it docks";
  ASSERT_EQ(context->docks->mainArea->window, GetParent(tool));
  const auto placeOf = [&] {
    HWND window = TimeDisplay_GetWindow();
    RECT r = window ? WindowRect(window) : RECT{};
    MapWindowPoints(nullptr, context->docks->mainArea->window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT dockedAt = placeOf();
  const int column = DockWordB_Column(record->dockB);
  WindowSet_Capture(context);
  const WindowSet captured = *WindowSet_Current();
  EXPECT_EQ(0xFFFFFFFFu, captured.timeDisplay.command);
  EXPECT_EQ(kDockStateDocked, captured.timeDisplay.flags & kDockStateDocked);

  const auto expectDockedAsBefore = [&](const char* how) {
    SCOPED_TRACE(how);
    HWND window = TimeDisplay_GetWindow();
    ASSERT_NE(nullptr, window);
    const DockWindow* now = DockManager_FindKind(context->docks, kDockKindTimeDisplay);
    ASSERT_NE(nullptr, now);
    EXPECT_TRUE(DockWindow_IsDocked(now));
    EXPECT_EQ(context->docks->mainArea->window, GetParent(window));
    EXPECT_EQ(column, DockWordB_Column(now->dockB));
    const RECT at = placeOf();
    EXPECT_TRUE(EqualRect(&dockedAt, &at)) << at.left << "," << at.top << " " << at.right << "," << at.bottom << " was "
                                           << dockedAt.left << "," << dockedAt.top << " " << dockedAt.right << ","
                                           << dockedAt.bottom;
    EXPECT_FALSE(TrackList_IsTimeDisplayDocked());
  };
  const auto closeIt = [&] {
    HWND window = TimeDisplay_GetWindow();
    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([&] { return !IsWindow(window); }));
    ASSERT_TRUE(TrackList_IsTimeDisplayDocked()) << "closed, the strip shows the time";
  };
  ASSERT_NO_FATAL_FAILURE(closeIt());
  ASSERT_EQ(S_OK, Frame_ApplyWindowSet(context, captured));
  expectDockedAsBefore("the window set");

  ASSERT_NO_FATAL_FAILURE(closeIt());
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  expectDockedAsBefore("reopened where it closed");

  // A set without the display closes its window.
  WindowSet without = captured;
  without.timeDisplay = WindowSetEntry{};
  ASSERT_EQ(S_OK, Frame_ApplyWindowSet(context, without));
  ASSERT_TRUE(Pump([] { return TimeDisplay_GetWindow() == nullptr; }));
  EXPECT_TRUE(TrackList_IsTimeDisplayDocked());

  // At start-up the stored set is applied as the frame is made, before the
  // display's step: the step opens it, and a set taken meanwhile keeps it.
  TimeDisplay_Stop();
  ASSERT_EQ(S_OK, Frame_ApplyWindowSet(context, captured));
  EXPECT_EQ(nullptr, TimeDisplay_GetWindow());
  WindowSet_Capture(context);
  EXPECT_EQ(0xFFFFFFFFu, WindowSet_Current()->timeDisplay.command);
  ASSERT_EQ(S_OK, TimeDisplay_Start());
  expectDockedAsBefore("opened by the start step");
}

// Each mode shows its label with the state of its source, and its time in
// its own format; with nothing listening or sending they read "not active".
TEST_F(TimeDisplayTest, EachModeShowsItsLabelItsSourcesStateAndItsFormat) {
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  ASSERT_NE(nullptr, pane);
  const struct {
    int32_t mode;
    UINT label;
    const wchar_t* time;  // shown with nothing heard or sent
    int32_t minWidth;
  } cases[] = {
      {kTimeDisplayTimeCodeIn, kStringTimeCodeInLabel, L"00:00:00:00", kTimeDisplayTimeCodeWidth},
      {kTimeDisplayTimeCodeOut, kStringTimeCodeOutLabel, L"00:00:00:00", kTimeDisplayTimeCodeWidth},
      {kTimeDisplayClockOut, kStringClockOutLabel, nullptr, kTimeDisplayDefaultWidth},
      {kTimeDisplayPosition, 0, nullptr, kTimeDisplayDefaultWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode command of the pane's menu.
    ASSERT_TRUE(TimeDisplay_OnCommand(pane, kTimeDisplayCommandMode + UINT(c.mode)));
    EXPECT_EQ(c.mode, g_timeDisplayPrefs.mode) << "the mode is kept for the next opening";
    EXPECT_EQ(c.mode, pane->mode);
    EXPECT_STREQ(c.label ? QzGetString(nullptr, c.label) : L"", pane->label);
    EXPECT_STREQ(c.label ? QzGetString(nullptr, kStringSyncNotActive) : L"", pane->statusText);
    TimeDisplay_Refresh(TRUE);
    if (c.time) {
      EXPECT_STREQ(c.time, pane->timeText);
    }
    EXPECT_GE(pane->widthChars, c.minWidth);
    EXPECT_GT(Look().text, 20);
  }
}

// The menu checks the mode (and each colour's kind) with bullets; its format
// menu is the main timeline's, usable only in the position mode, and a format
// chosen there reaches the timeline and the display.
TEST_F(TimeDisplayTest, TheMenuChecksTheModeAndItsFormatsReachTheTimelineAndTheDisplay) {
  ASSERT_NE(nullptr, Strip());
  Strip()->timeFormat.timeFormat = kTimeFormatTime;
  TrackView_SetCursorAndSelection(Strip(), 3 * kSecond, 0, 0);
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  const auto stateOf = [](HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); };
  // Choices of one carry bullets, not ticks.
  const auto IsRadioItem = [](HMENU menu, UINT id) {
    MENUITEMINFOW item{sizeof(item)};
    item.fMask = MIIM_FTYPE;
    return GetMenuItemInfoW(menu, id, FALSE, &item) && (item.fType & MFT_RADIOCHECK) != 0;
  };
  for (int32_t mode : {kTimeDisplayPosition, kTimeDisplayTimeCodeIn}) {
    SCOPED_TRACE(mode);
    TimeDisplay_SetMode(pane, mode);
    HMENU menu = TimeDisplay_BuildMenu(pane);
    ASSERT_NE(nullptr, menu);
    for (int32_t m = 0; m < kTimeDisplayModeCount; ++m) {
      EXPECT_EQ(m == mode, (stateOf(menu, kTimeDisplayCommandMode + UINT(m)) & MF_CHECKED) != 0) << m;
      EXPECT_TRUE(IsRadioItem(menu, kTimeDisplayCommandMode + UINT(m))) << m;
    }
    for (UINT colour : {kTimeDisplayCommandDefaultText, kTimeDisplayCommandChooseText,
                        kTimeDisplayCommandDefaultBackground, kTimeDisplayCommandChooseBackground})
      EXPECT_TRUE(IsRadioItem(menu, colour)) << colour;
    HMENU formats = nullptr;
    UINT formatsState = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (HMENU sub = GetSubMenu(menu, i)) formats = sub, formatsState = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    ASSERT_NE(nullptr, formats);
    EXPECT_EQ(mode != kTimeDisplayPosition, (formatsState & MF_GRAYED) != 0);
    EXPECT_NE(0u, stateOf(formats, kCmdRulerFormatFirst + kTimeFormatTime) & MF_CHECKED);
    // Every item of the menu's own is reached by a letter of its own.
    for (const std::string& clash : menuletters::Clashes(menu, "time display")) ADD_FAILURE() << clash;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[128] = L"";
      if (GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION) > 0)
        EXPECT_NE(menuletters::LetterOf(text), 0) << menuletters::PlainText(text) << " has no letter";
    }
    DestroyMenu(menu);
  }
  TimeDisplay_SetMode(pane, kTimeDisplayPosition);
  ASSERT_TRUE(TimeDisplay_OnCommand(pane, kCmdRulerFormatFirst + kTimeFormatSeconds));
  EXPECT_EQ(kTimeFormatSeconds, Strip()->timeFormat.timeFormat);
  const std::wstring seconds = TextOf(3 * kSecond);
  EXPECT_EQ(seconds, Shown());
  Strip()->timeFormat.timeFormat = kTimeFormatTime;
  EXPECT_NE(TextOf(3 * kSecond), seconds) << "the seconds differ from the time format's text";
}

// The colour commands: each colour tried is stored and shown while the
// chooser runs; a chosen colour is stored as an RGB and shown; a cancelled
// choice changes nothing; the defaults go back to skin colours;
// the menu checks which of the two each colour is.
COLORREF g_offered = CLR_INVALID;  // what the chooser gives (CLR_INVALID: it is cancelled)
UINT g_askedTitle = 0;
constexpr COLORREF kTried = RGB(1, 2, 3);  // the colour tried before the choice
COLORREF g_storedWhileTried[2] = {};       // text and background while it was tried
struct TestChooser final : ITimeDisplayColorChooser {
  bool Choose(HWND, UINT title, COLORREF* colour, Preview preview, void* context) override {
    g_askedTitle = title;
    preview(context, kTried);
    g_storedWhileTried[0] = g_timeDisplayPrefs.textColor;
    g_storedWhileTried[1] = g_timeDisplayPrefs.backgroundColor;
    if (g_offered == CLR_INVALID) return false;
    *colour = g_offered;
    return true;
  }
} g_testChooser;

TEST_F(TimeDisplayTest, ChosenColoursAreStoredAndShownAndTheDefaultsAreSkinColours) {
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  TimeDisplay_InstallColorChooser(&g_testChooser);
  const auto checked = [&](UINT id) {
    HMENU menu = TimeDisplay_BuildMenu(pane);
    const bool on = (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    DestroyMenu(menu);
    return on;
  };
  const struct {
    const char* name;
    UINT command;
    COLORREF offered;
    HRESULT answer;
    COLORREF text, background;  // stored afterwards
    UINT title;
  } steps[] = {
      {"text chosen", kTimeDisplayCommandChooseText, RGB(200, 100, 50), S_OK, RGB(200, 100, 50), 0,
       kStringChooseTextTitle},
      {"background cancelled", kTimeDisplayCommandChooseBackground, CLR_INVALID, S_FALSE, RGB(200, 100, 50), 0,
       kStringChooseBackgroundTitle},
      {"background chosen", kTimeDisplayCommandChooseBackground, RGB(20, 40, 60), S_OK, RGB(200, 100, 50),
       RGB(20, 40, 60), kStringChooseBackgroundTitle},
  };
  g_timeDisplayPrefs.textColor = kCyan;
  g_timeDisplayPrefs.backgroundColor = kBlack;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    g_offered = step.offered;
    EXPECT_EQ(step.answer, TimeDisplay_ChooseColor(pane, step.command == kTimeDisplayCommandChooseBackground));
    EXPECT_EQ(step.title, g_askedTitle);
    // The colour tried was stored while the chooser ran (a live preview).
    EXPECT_EQ(g_storedWhileTried[step.command == kTimeDisplayCommandChooseBackground ? 1 : 0], kTried);
    EXPECT_EQ(step.text, g_timeDisplayPrefs.textColor);
    EXPECT_EQ(step.background, g_timeDisplayPrefs.backgroundColor);
    EXPECT_TRUE(checked(kTimeDisplayCommandChooseText));
    EXPECT_FALSE(checked(kTimeDisplayCommandDefaultText));
  }
  // Shown: the window's pixels hold the chosen background and text colours.
  UpdateWindow(pane->window);
  HDC dc = GetDC(pane->window);
  RECT client{};
  GetClientRect(pane->window, &client);
  int text = 0, background = 0;
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) {
      const COLORREF c = GetPixel(dc, x, y);
      text += c == RGB(200, 100, 50);
      background += c == RGB(20, 40, 60);
    }
  ReleaseDC(pane->window, dc);
  EXPECT_GT(text, 20);
  EXPECT_GT(background, text);
  // The defaults are the skin's colours again.
  ASSERT_TRUE(TimeDisplay_OnCommand(pane, kTimeDisplayCommandDefaultText));
  ASSERT_TRUE(TimeDisplay_OnCommand(pane, kTimeDisplayCommandDefaultBackground));
  EXPECT_EQ(kTimeDisplayDefaultTextSkinColor, g_timeDisplayPrefs.textColor);
  EXPECT_EQ(kTimeDisplayDefaultBackgroundSkinColor, g_timeDisplayPrefs.backgroundColor);
  EXPECT_TRUE(checked(kTimeDisplayCommandDefaultText));
  EXPECT_FALSE(checked(kTimeDisplayCommandChooseBackground));
  TimeDisplay_InstallColorChooser(nullptr);
}

// "TimeDisplayWidth (chars)" outside 4..20 goes back to 9; the time code
// modes need 11 at least.
TEST_F(TimeDisplayTest, AWidthOutsideItsRangeIsResetAndTheCodesGetTheirWidth) {
  const struct {
    int32_t stored, mode, width, storedAfter;
  } cases[] = {
      {3, kTimeDisplayPosition, 9, 9},       {21, kTimeDisplayPosition, 9, 9},
      {4, kTimeDisplayPosition, 4, 4},       {20, kTimeDisplayPosition, 20, 20},
      {9, kTimeDisplayTimeCodeIn, 11, 9},    {12, kTimeDisplayTimeCodeOut, 12, 12},
      {5, kTimeDisplayClockOut, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " mode " << c.mode);
    TimeDisplayPane pane;
    pane.mode = c.mode;
    g_timeDisplayPrefs.widthChars = c.stored;
    EXPECT_EQ(c.width, TimeDisplay_WidthChars(&pane));
    EXPECT_EQ(c.storedAfter, g_timeDisplayPrefs.widthChars);
  }
}

// With lazy paint a changed time only invalidates the window and is made
// again when it paints; without, the refresh draws it at once.
TEST_F(TimeDisplayTest, LazyPaintOnlyInvalidatesAndThePaintMakesTheTextAgain) {
  ASSERT_NE(nullptr, Strip());
  Strip()->timeFormat.timeFormat = kTimeFormatTime;
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  UpdateWindow(pane->window);
  for (bool lazy : {true, false}) {
    SCOPED_TRACE(lazy ? "lazy" : "at once");
    g_timeDisplayPrefs.lazyPaint = lazy ? 1 : 0;
    const int64_t cursor = (lazy ? 7 : 9) * kSecond;
    // A time the display has not heard of yet (a cursor set through the strip
    // refreshes the display at once, through the timeline's cursor slot).
    Strip()->cursor = cursor;
    ValidateRect(pane->window, nullptr);
    ASSERT_EQ(1, TimeDisplay_Refresh(FALSE));
    EXPECT_EQ(lazy, GetUpdateRect(pane->window, nullptr, FALSE) != FALSE);
    EXPECT_EQ(lazy ? TextOf(0) : TextOf(cursor), Shown()) << "the stored text";
    UpdateWindow(pane->window);
    EXPECT_EQ(TextOf(cursor), Shown()) << "after the paint";
    TrackView_SetCursorAndSelection(Strip(), 0, 0, 0);
    TimeDisplay_Refresh(TRUE);
    UpdateWindow(pane->window);
  }
}

// Drawn without a window (in the track list's strip) the time takes the first
// UI font it fits; a rectangle too narrow for the smallest shows only the
// background.
TEST_F(TimeDisplayTest, WithoutAWindowTheTimeTakesAFontThatFitsOrOnlyTheBackgroundShows) {
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, TRUE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  ASSERT_NE(nullptr, pane);
  ASSERT_EQ(nullptr, pane->window);
  for (int width : {8, 200}) {
    SCOPED_TRACE(width);
    PaintBitmap bitmap(width, 24, RGB(10, 20, 30));
    const RECT all = {0, 0, width, 24};
    TimeDisplay_Paint(pane, bitmap.dc(), all);
    int text = 0, background = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = bitmap.At(x, y);
        text += c == kCyan;
        background += c == kBlack;
      }
    EXPECT_EQ(width == 8 ? 0 : 1, text > 0 ? 1 : 0);
    EXPECT_GT(background, width * 24 / 2);
  }
}

// While the time code heard has the wrong format the display is red with
// black text, whatever colours are set; in the other modes the bit changes
// nothing.
TEST_F(TimeDisplayTest, AWrongFormatOfTheIncomingCodeTurnsTheDisplayRedWithBlackText) {
  g_timeDisplayPrefs.textColor = RGB(0, 255, 0);
  g_timeDisplayPrefs.backgroundColor = RGB(0, 0, 128);
  const struct {
    int32_t mode;
    uint32_t status;
    COLORREF text, background;
  } cases[] = {
      {kTimeDisplayTimeCodeIn, kTimeDisplayStatusWrongFormat, RGB(0, 0, 0), RGB(255, 0, 0)},
      {kTimeDisplayTimeCodeIn, kTimeDisplayStatusLocked, RGB(0, 255, 0), RGB(0, 0, 128)},
      {kTimeDisplayPosition, kTimeDisplayStatusWrongFormat, RGB(0, 255, 0), RGB(0, 0, 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " status " << std::hex << c.status);
    TimeDisplayPane pane;
    TimeDisplay_SetMode(&pane, c.mode);
    pane.status = c.status;
    pane.textCurrent = true;  // painted as the last refresh left it
    PaintBitmap bitmap(240, 60, RGB(10, 20, 30));
    TimeDisplay_Paint(&pane, bitmap.dc(), RECT{0, 0, 240, 60});
    int text = 0, background = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 240; ++x) {
        text += bitmap.At(x, y) == c.text;
        background += bitmap.At(x, y) == c.background;
      }
    EXPECT_GT(text, 0) << "glyphs in the text colour";
    EXPECT_GT(background, 240 * 60 / 2);
  }
}

// The preferences are stored under their key and read back; a stored value
// out of its range reads as its factory value.
TEST_F(TimeDisplayTest, ThePreferencesAreStoredAndReadBackAndDamagedOnesReset) {
  const wchar_t kProduct[] = L"Tavro Time Display Test";
  constexpr DWORD kVersion = 0x00010000;
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
  HQZMETRIC key = nullptr;
  ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"TimeDisplay", &key));
  g_timeDisplayPrefs = TimeDisplayPrefs{};
  g_timeDisplayPrefs.mode = kTimeDisplayClockOut;
  g_timeDisplayPrefs.textColor = kTimeDisplayDefaultTextSkinColor;
  g_timeDisplayPrefs.backgroundColor = RGB(1, 2, 3);
  wcscpy(g_timeDisplayPrefs.font, L"Courier New");
  g_timeDisplayPrefs.widthChars = 14;
  g_timeDisplayPrefs.lazyPaint = 1;
  g_timeDisplayPrefs.paintOffscreen = 0;
  TimeDisplayPrefs_Store(key);
  const TimeDisplayPrefs stored = g_timeDisplayPrefs;
  g_timeDisplayPrefs = TimeDisplayPrefs{};
  TimeDisplayPrefs_Load(key);
  EXPECT_EQ(stored.mode, g_timeDisplayPrefs.mode);
  EXPECT_EQ(stored.textColor, g_timeDisplayPrefs.textColor);
  EXPECT_EQ(stored.backgroundColor, g_timeDisplayPrefs.backgroundColor);
  EXPECT_STREQ(L"Courier New", g_timeDisplayPrefs.font);
  EXPECT_EQ(14, g_timeDisplayPrefs.widthChars);
  EXPECT_EQ(1, g_timeDisplayPrefs.lazyPaint);
  EXPECT_EQ(0, g_timeDisplayPrefs.paintOffscreen);
  // Damaged: a mode and a width no display has.
  g_timeDisplayPrefs.mode = 9;
  g_timeDisplayPrefs.widthChars = 30;
  TimeDisplayPrefs_Store(key);
  TimeDisplayPrefs_Load(key);
  EXPECT_EQ(kTimeDisplayPosition, g_timeDisplayPrefs.mode);
  EXPECT_EQ(kTimeDisplayDefaultWidth, g_timeDisplayPrefs.widthChars);
  QzMetric_Close(key);
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
}

}  // namespace

// A skins file that names a face for the time ("TimeFontFaceName") draws
// the time in it once the frame reloads the skin; without the skins file
// the preference's face comes back.
TEST_F(TimeDisplayTest, TheSkinsFilesTimeFaceReplacesThePreferencesWhileItIsInUse) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring file = std::wstring(folder) + L"tavro_time_face_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  ASSERT_TRUE(WritePrivateProfileStringW(L"Icons", L"TimeFontFaceName", L"Courier New", file.c_str()));
  const SkinColourPrefs savedSkin = g_skinColourPrefs;
  lstrcpyW(g_timeDisplayPrefs.font, L"Arial");
  ASSERT_EQ(1, TimeDisplay_Toggle(FALSE, FALSE));
  TimeDisplayPane* pane = TimeDisplay_GetPane();
  ASSERT_NE(nullptr, pane);
  auto faceShown = [&] {
    UpdateWindow(pane->window);
    LOGFONTW font{};
    if (!pane->bigFont || !GetObjectW(pane->bigFont, sizeof(font), &font)) return std::wstring(L"<no font>");
    return std::wstring(font.lfFaceName);
  };
  EXPECT_EQ(faceShown(), L"Arial");

  g_skinColourPrefs.useSkinsFile = TRUE;
  lstrcpynW(g_skinColourPrefs.skinsFilename, file.c_str(), 260);
  SendMessageW(frame, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(faceShown(), L"Courier New");
  EXPECT_STREQ(g_timeDisplayPrefs.font, L"Arial") << "the preference itself is kept";

  g_skinColourPrefs = savedSkin;
  SendMessageW(frame, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(faceShown(), L"Arial");
  DeleteFileW(file.c_str());
}
