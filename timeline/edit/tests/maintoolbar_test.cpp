// The main timeline's bottom toolbar as the user meets it: its transport
// buttons clicked with the mouse reach the frame as their commands, and the
// selection keys (Ctrl+G, Ctrl+Shift+G, Edit.Selection.Length) open the
// editor of the toolbar's time box, where a typed time moves the cursor or
// sets the selection.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "framework/appprefs.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/transportbuttons.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/rulers/timeboxmenu.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/trackviewtoolbar.h"
#include "ui/toolbars/toolbarlayouts.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

using namespace edit_test;

constexpr UINT_PTR kFrameSpy = 1;

// A transport that records (or not) as the test says.
struct RecordingTransport final : IModelTransport {
  BOOL recording = FALSE;
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return recording; }
  BOOL IsPlayingAny() override { return recording; }
  BOOL IsRecording() override { return recording; }
  BOOL IsAnyActive() override { return recording; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_OK; }
  HRESULT ResumeHeld() override { return S_OK; }
};

class MainToolbarTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO}, 10 * kSecond);
    savedMove_ = g_appPrefs.moveSelectionOnEdit;
    g_appPrefs.moveSelectionOnEdit = 1;
    frame_ = GetAncestor(window, GA_ROOT);
    ASSERT_TRUE(SetWindowSubclass(frame_, FrameSpy, kFrameSpy, reinterpret_cast<DWORD_PTR>(&commands_)));
    SetFocus(window);
    TrackView_SetFocusPane(ctx, kPaneEventArea);
    Pump();
  }
  void TearDown() override {
    ModelServices_SetTransport(nullptr);
    RemoveWindowSubclass(frame_, FrameSpy, kFrameSpy);
    g_appPrefs.moveSelectionOnEdit = savedMove_;
    MainTimelineTest::TearDown();
  }
  static LRESULT CALLBACK FrameSpy(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_COMMAND) reinterpret_cast<std::vector<UINT>*>(data)->push_back(LOWORD(wparam));
    return DefSubclassProc(hwnd, message, wparam, lparam);
  }
  // Types the text into the open time-box editor and ends it with the key.
  void TypeIntoEditor(const wchar_t* text, UINT endKey = VK_RETURN) {
    HWND edit = ctx->timeBoxEditor;
    ASSERT_NE(edit, nullptr) << "no time-box editor opened";
    for (const wchar_t* c = text; *c; ++c) {
      PostMessageW(edit, WM_CHAR, *c, 1);
      Pump();
    }
    PostMessageW(edit, WM_KEYDOWN, endKey, 1);
    Pump();
    EXPECT_EQ(ctx->timeBoxEditor, nullptr);
    EXPECT_FALSE(IsWindow(edit));
  }
  // The key as the key map hands it to the strip, with Ctrl and Shift held.
  void PressG(bool shift) {
    ScopedModifiers held(shift, true);
    Post(WM_KEYDOWN, 'G', 1);
  }
  // The editor opened over the box, the box's current value selected.
  void ExpectEditorOver(int box) {
    ASSERT_NE(ctx->timeBoxEditor, nullptr);
    EXPECT_EQ(ctx->editingBox, box);
    RECT at;
    GetWindowRect(ctx->timeBoxEditor, &at);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&at), 2);
    const RECT& r = ctx->toolbarBoxes[box - 1];
    EXPECT_LE(at.left, r.left);
    EXPECT_GE(at.right, r.right);
    EXPECT_EQ(at.top, r.top);
    EXPECT_EQ(GetFocus(), ctx->timeBoxEditor);
  }

  HWND frame_ = nullptr;
  // A click at the button's middle; false when it has no room.
  bool ClickButton(UINT command) {
    int32_t r[4] = {};
    if (TrackView_GetToolbarButton(ctx, static_cast<int32_t>(command), r) != S_OK || r[2] <= r[0]) return false;
    Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    return true;
  }

  // The button's pixels as the toolbar paints them.
  std::vector<uint32_t> ButtonPixels(UINT command) {
    int32_t r[4] = {};
    EXPECT_EQ(TrackView_GetToolbarButton(ctx, static_cast<int32_t>(command), r), S_OK);
    const int w = r[2] - r[0], h = r[3] - r[1];
    std::vector<uint32_t> pixels;
    if (w <= 0 || h <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kStripWidth, kStripHeight + 100);
    HGDIOBJ old = SelectObject(dc, bitmap);
    TrackViewPane* pane = ctx->panes[kPaneBottomToolbar];
    TrackView_ToolbarPaint(ctx, pane, dc, &pane->rect);
    for (int y = r[1]; y < r[3]; ++y)
      for (int x = r[0]; x < r[2]; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
  }

  std::vector<UINT> commands_;
  RecordingTransport transport_;
  int savedMove_ = 1;
};

TEST_F(MainToolbarTest, TheToolbarRunsAlongTheBottomWithItsThreeTimeBoxes) {
  const RECT bar = ctx->panes[kPaneBottomToolbar]->rect;
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(bar.bottom, client.bottom);
  EXPECT_GT(bar.bottom, bar.top);
  EXPECT_LE(ctx->panes[kPaneEventArea]->rect.bottom, bar.top);
  for (int box = kTimeBoxStart; box <= kTimeBoxLength; ++box) {
    SCOPED_TRACE(box);
    const RECT& r = ctx->toolbarBoxes[box - 1];
    EXPECT_GT(r.right, r.left);
    EXPECT_GE(r.top, bar.top);
    EXPECT_LE(r.bottom, bar.bottom);
  }
}

// A click on each transport button: its command reaches the frame once, and
// a press that leaves the button before the release runs nothing.
TEST_F(MainToolbarTest, ClickedTransportButtonsReachTheFrameAsTheirCommands) {
  for (UINT command : {CMD_TRANSPORT_PLAY, CMD_TRANSPORT_STOP, CMD_TRANSPORT_LOOP_PLAYBACK, CMD_TRANSPORT_PLAY_FROM_START}) {
    SCOPED_TRACE(command);
    int32_t r[4] = {};
    ASSERT_EQ(TrackView_GetToolbarButton(ctx, static_cast<int32_t>(command), r), S_OK);
    ASSERT_GT(r[2], r[0]) << "the button has no room";
    commands_.clear();
    Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    EXPECT_EQ(commands_, std::vector<UINT>{command});
  }
  int32_t play[4] = {};
  ASSERT_EQ(TrackView_GetToolbarButton(ctx, CMD_TRANSPORT_PLAY, play), S_OK);
  commands_.clear();
  const int y = (play[1] + play[3]) / 2;
  Mouse(WM_MOUSEMOVE, (play[0] + play[2]) / 2, y);
  Mouse(WM_LBUTTONDOWN, (play[0] + play[2]) / 2, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, (play[0] + play[2]) / 2, ctx->panes[kPaneEventArea]->rect.top + 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, (play[0] + play[2]) / 2, ctx->panes[kPaneEventArea]->rect.top + 5);
  EXPECT_TRUE(commands_.empty());
}

// Record answers only while the project has an audio input port; while the
// transport records, the frame steps are greyed and their clicks run
// nothing, and they answer again once it stops.
TEST_F(MainToolbarTest, RecordNeedsAnInputPortAndFrameStepsRestWhileRecording) {
  ASSERT_EQ(Project_GetInputPortCount(project), 0) << "the fixture's project has no input port";
  commands_.clear();
  ASSERT_TRUE(ClickButton(CMD_TRANSPORT_RECORD));
  EXPECT_TRUE(commands_.empty()) << "Record without an input port";

  RecordingTransport& transport = transport_;
  ModelServices_SetTransport(&transport);
  transport.recording = TRUE;
  TrackView_UpdateTransportButtons(ctx);  // the transport's state change
  Pump();
  for (UINT command : {CMD_CURSOR_TO_LEFT_BY_FRAME, CMD_CURSOR_TO_RIGHT_BY_FRAME}) {
    SCOPED_TRACE(command);
    commands_.clear();
    ASSERT_TRUE(ClickButton(command));
    EXPECT_TRUE(commands_.empty());
  }
  commands_.clear();
  ASSERT_TRUE(ClickButton(CMD_TRANSPORT_STOP));
  EXPECT_EQ(commands_, std::vector<UINT>{CMD_TRANSPORT_STOP}) << "Stop answers while recording";
  transport.recording = FALSE;
  TrackView_UpdateTransportButtons(ctx);
  Pump();
  commands_.clear();
  ASSERT_TRUE(ClickButton(CMD_CURSOR_TO_RIGHT_BY_FRAME));
  EXPECT_EQ(commands_, std::vector<UINT>{CMD_CURSOR_TO_RIGHT_BY_FRAME});
}

// The loop toggled (as the frame's Loop Playback command does) shows the
// loop button pressed in, and toggled back shows it as it was; the other
// buttons do not change.
TEST_F(MainToolbarTest, TheLoopButtonShowsTheStripsLoopState) {
  const std::vector<uint32_t> loopOff = ButtonPixels(CMD_TRANSPORT_LOOP_PLAYBACK);
  const std::vector<uint32_t> stop = ButtonPixels(CMD_TRANSPORT_STOP);
  ASSERT_FALSE(loopOff.empty());
  TrackView_ToggleLoop(ctx);
  ASSERT_TRUE(TrackView_IsLoopOn(ctx));
  EXPECT_NE(ButtonPixels(CMD_TRANSPORT_LOOP_PLAYBACK), loopOff);
  EXPECT_EQ(ButtonPixels(CMD_TRANSPORT_STOP), stop);
  TrackView_ToggleLoop(ctx);
  EXPECT_EQ(ButtonPixels(CMD_TRANSPORT_LOOP_PLAYBACK), loopOff);
}

// Ctrl+G: the cursor's box, a typed time moves the cursor (Escape keeps it);
// Ctrl+Shift+G: the end box, a typed end makes the selection; the length
// command lengthens it by a time typed after "+".
TEST_F(MainToolbarTest, SelectionKeysOpenTheBoxEditorsAndTypedTimesSetTheSelection) {
  ctx->timeFormat.timeFormat = kTimeFormatTime;  // the times below are typed in hours, minutes and seconds
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, 0);
  PressG(false);
  ExpectEditorOver(kTimeBoxStart);
  TypeIntoEditor(L"0:00:01.500");
  EXPECT_EQ(ctx->cursor, 15 * kSecond / 10);
  EXPECT_EQ(ctx->selectionLength, 0);
  EXPECT_EQ(GetFocus(), window) << "the strip has the keyboard back";

  PressG(false);
  TypeIntoEditor(L"0:00:07", VK_ESCAPE);
  EXPECT_EQ(ctx->cursor, 15 * kSecond / 10);

  PressG(true);
  ExpectEditorOver(kTimeBoxEnd);
  TypeIntoEditor(L"0:00:03");
  EXPECT_EQ(ctx->cursor, 15 * kSecond / 10);
  EXPECT_EQ(ctx->selectionLength, 15 * kSecond / 10);

  TrackView_OnKeyCommand(ctx, CMD_EDIT_SELECTION_LENGTH, 0, 0);
  Pump();
  ExpectEditorOver(kTimeBoxLength);
  TypeIntoEditor(L"+0:00:00.500");
  EXPECT_EQ(ctx->cursor, 15 * kSecond / 10);
  EXPECT_EQ(ctx->selectionLength, 2 * kSecond);
}

// Hovering a box names what it shows and the key that edits it: the start
// box is the cursor's without a selection and the selection's start with one.
TEST_F(MainToolbarTest, TheBoxesTooltipsNameWhatTheyShowAndTheirKeys) {
  auto hover = [this](int box) {
    const RECT& r = ctx->toolbarBoxes[box - 1];
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_MOUSEMOVE, x + 1, y);
    return std::wstring(ctx->tooltipText);
  };
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
  EXPECT_EQ(hover(kTimeBoxStart), L"Cursor Position (Ctrl+G)");
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, kSecond, 0);
  EXPECT_EQ(hover(kTimeBoxStart), L"Selection Start (Ctrl+G)");
  EXPECT_EQ(hover(kTimeBoxEnd), L"Selection End (Ctrl+Shift+G)");
  EXPECT_EQ(hover(kTimeBoxLength), L"Selection Length");
}

// The same editor from a double click on a box of the toolbar.
TEST_F(MainToolbarTest, ADoubleClickOnTheLengthBoxEditsTheLength) {
  ctx->timeFormat.timeFormat = kTimeFormatTime;
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, kSecond, 0);
  const RECT& r = ctx->toolbarBoxes[kTimeBoxLength - 1];
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  ExpectEditorOver(kTimeBoxLength);
  TypeIntoEditor(L"0:00:04");
  EXPECT_EQ(ctx->cursor, 2 * kSecond);
  EXPECT_EQ(ctx->selectionLength, 4 * kSecond);
}

// A right click on a box, then the keys the menu's loop takes from the
// queue behind it: `downs` presses of the down arrow and Return (Escape
// without any).
class TimeBoxMenuTest : public MainToolbarTest {
 protected:
  POINT BoxCentre(int box) {
    const RECT& r = ctx->toolbarBoxes[box - 1];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void RightClickChoose(int box, int downs) {
    const POINT p = BoxCentre(box);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    for (int i = 0; i < downs; ++i) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    const UINT last = downs > 0 ? VK_RETURN : VK_ESCAPE;
    PostMessageW(window, WM_KEYDOWN, last, 1);
    PostMessageW(window, WM_KEYUP, last, 0xC0000001);
    Pump();
  }
  // The down-arrow presses that reach the item (separators are passed over).
  int StepsTo(int box, UINT command) {
    HMENU menu = TrackView_CreateTimeBoxMenu(ctx, box, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount);
    if (!menu) return -1;
    int steps = 0, found = -1;
    for (int i = 0; i < GetMenuItemCount(menu) && found < 0; ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.wID == command) found = steps;
    }
    DestroyMenu(menu);
    return found;
  }
  std::wstring BoxText(int box) {
    wchar_t text[64] = {};
    bool grey = false;
    TrackView_GetTimeBoxText(ctx, box, text, 64, &grey);
    return text;
  }
};

// The box's edit item comes first, as the menu's default, with the key that
// edits the box; the formats follow with the strip's own checked; nothing
// of the ruler's other items.
TEST_F(TimeBoxMenuTest, TheMenuStartsWithTheBoxsEditItemAndChecksTheStripsFormat) {
  struct Case {
    int box;
    UINT edit;
    const wchar_t* text;
  };
  for (const Case& c : {Case{kTimeBoxStart, CMD_EDIT_SELECTION_START, L"Edit Selection Start\bCtrl+G"},
                        Case{kTimeBoxEnd, CMD_EDIT_SELECTION_END, L"Edit Selection End\bCtrl+Shift+G"},
                        Case{kTimeBoxLength, CMD_EDIT_SELECTION_LENGTH, L"Edit Selection Length"}}) {
    SCOPED_TRACE(c.box);
    HMENU menu = TrackView_CreateTimeBoxMenu(ctx, c.box, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 0), c.edit);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), c.edit);
    wchar_t text[96] = {};
    GetMenuStringW(menu, 0, text, 96, MF_BYPOSITION);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_TRUE(GetMenuState(menu, CMD_OPTIONS_RULER_FORMAT_SAMPLES + ctx->timeFormat.timeFormat, MF_BYCOMMAND) &
                MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, CMD_OPTIONS_SET_TIME_AT_CURSOR, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, GetMenuItemCount(menu) - 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    DestroyMenu(menu);
  }
  EXPECT_EQ(TrackView_CreateTimeBoxMenu(ctx, 4, nullptr, 0), nullptr);
}

// Choosing a format from a box's menu sets the timeline's format (the one
// the ruler and the program's default time take too), and the boxes show
// the selection in it.
TEST_F(TimeBoxMenuTest, AFormatChosenOnABoxShowsTheBoxesInIt) {
  struct Case {
    UINT command;
    int box;
    const wchar_t* start;
    const wchar_t* length;
  };
  const Case cases[] = {
      {CMD_OPTIONS_RULER_FORMAT_TIME, kTimeBoxStart, L"0:00:01.500", L"0:00:02.000"},
      {CMD_OPTIONS_RULER_FORMAT_SECONDS, kTimeBoxEnd, L"1.500", L"2.000"},
      {CMD_OPTIONS_RULER_FORMAT_SAMPLES, kTimeBoxLength, L"72000", L"96000"},
      {CMD_OPTIONS_RULER_FORMAT_ABSOLUTE_FRAMES, kTimeBoxStart, L"44", L"59"},  // 29.97 frames a second
      {CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU, kTimeBoxLength, L"00:00:01:12", L"00:00:02:00"},
      {CMD_OPTIONS_RULER_FORMAT_MEASURES_AND_BEATS, kTimeBoxEnd, L"1.4.000", L"2.1.000"},
  };
  TrackView_SetCursorAndSelection(ctx, 15 * kSecond / 10, 2 * kSecond, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int steps = StepsTo(c.box, c.command);
    ASSERT_GE(steps, 2) << "the formats come after the edit item";
    RightClickChoose(c.box, steps);
    const int code = static_cast<int>(c.command - CMD_OPTIONS_RULER_FORMAT_SAMPLES);
    EXPECT_EQ(ctx->timeFormat.timeFormat, code);
    EXPECT_EQ(g_appPrefs.defaultTime.timeFormat, code);
    EXPECT_EQ(BoxText(kTimeBoxStart), c.start);
    EXPECT_EQ(BoxText(kTimeBoxLength), c.length);
    EXPECT_EQ(ctx->timeBoxEditor, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The first item opens the box's editor, as a double click does; Escape
// closes the menu and changes nothing.
TEST_F(TimeBoxMenuTest, TheEditItemOpensTheBoxsEditor) {
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, kSecond, 0);
  const int format = ctx->timeFormat.timeFormat;
  RightClickChoose(kTimeBoxEnd, 0);
  EXPECT_EQ(ctx->timeBoxEditor, nullptr);
  EXPECT_EQ(ctx->timeFormat.timeFormat, format);
  for (int box = kTimeBoxStart; box <= kTimeBoxLength; ++box) {
    SCOPED_TRACE(box);
    RightClickChoose(box, 1);
    ExpectEditorOver(box);
    TypeIntoEditor(L"", VK_ESCAPE);
  }
  EXPECT_EQ(ctx->cursor, 2 * kSecond);
  EXPECT_EQ(ctx->selectionLength, kSecond);
}

// The buttons with no room are listed in the More buttons menu with their keys.
TEST_F(MainToolbarTest, TheMoreButtonsMenuNamesTheHiddenButtonsKeys) {
  TrackViewPane* pane = ctx->panes[kPaneBottomToolbar];
  RECT free = {0, 0, 380, 200};
  TrackView_ToolbarLayout(ctx, pane, &free);
  HMENU menu = CreatePopupMenu();
  ASSERT_GT(TrackView_FillMoreButtonsMenu(ctx, CMD_TIMELINE_TOOLBAR_MORE, menu), 0);
  wchar_t text[96] = {};
  ASSERT_GT(GetMenuStringW(menu, CMD_CURSOR_TO_RIGHT_BY_FRAME, text, 96, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Next frame\bAlt+Right");
  DestroyMenu(menu);
}

// A layout the user saved for the timeline's toolbar is the one it shows.
TEST_F(MainToolbarTest, TheToolbarShowsTheUsersSavedLayout) {
  HQZMETRIC key = nullptr;
  ASSERT_EQ(QzMetric_Open(L"TavroToolbarTest", 1, L"Toolbars", &key), S_OK);
  const QZTOOLBARLAYOUTENTRY saved[] = {{CMD_TRANSPORT_STOP, 0}, {0, 0}, {CMD_TRANSPORT_PLAY, 0},
                                        {CMD_TRANSPORT_REWIND, 1, CMD_TIMELINE_TOOLBAR_MORE},
                                        {CMD_TIMELINE_TOOLBAR_MORE, 1, CMD_TIMELINE_TOOLBAR_MORE, 1}};
  ASSERT_EQ(Toolbar_SaveLayout(key, kToolbarMainTimeline, saved, 5), S_OK);
  Toolbar_SetLayoutStore(key);
  MainTimeline_Destroy(timeline);
  timeline = nullptr;
  MakeTimeline({QZTRACK_AUDIO}, 10 * kSecond);
  Toolbar_SetLayoutStore(nullptr);
  QzMetric_Close(key);
  QzMetric_DeleteUserMetrics(L"TavroToolbarTest", 1);
  const TrackViewToolbar& bar = ctx->toolbar;
  ASSERT_EQ(bar.buttonCount, 5);
  EXPECT_EQ(bar.buttons[0].command, CMD_TRANSPORT_STOP);
  EXPECT_EQ(bar.buttons[1].style & kButtonSeparator, kButtonSeparator);
  EXPECT_EQ(bar.buttons[2].command, CMD_TRANSPORT_PLAY);
  EXPECT_EQ(bar.buttons[3].style & kButtonRepeats, kButtonRepeats) << "rewind repeats while held";
  EXPECT_EQ(bar.buttons[4].extra & kButtonDropDown, kButtonDropDown);
  int32_t stop[4] = {}, play[4] = {};
  ASSERT_EQ(TrackView_GetToolbarButton(ctx, CMD_TRANSPORT_STOP, stop), S_OK);
  ASSERT_EQ(TrackView_GetToolbarButton(ctx, CMD_TRANSPORT_PLAY, play), S_OK);
  EXPECT_LT(stop[2], play[0]) << "Stop first, the separator between";
  EXPECT_EQ(TrackView_GetToolbarButton(ctx, CMD_TRANSPORT_RECORD, stop), E_TOOLBAR_NO_BUTTON);
  commands_.clear();
  ASSERT_TRUE(ClickButton(CMD_TRANSPORT_STOP));
  EXPECT_EQ(commands_, std::vector<UINT>{CMD_TRANSPORT_STOP});
}

}  // namespace
