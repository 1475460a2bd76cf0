// The event area's context menu as a user drives it: a right click on an
// event or on an empty track, then the keys that pick an item of the popup.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "kernel/tests/fakeerrorbox.h"
#include "kernel/tests/menuletters.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "kernel/ui/qzerrorbox.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventcontextmenu.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/eventmenuextras.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "model/core/videoeffectchain.h"
#include "video/edits/transitionsmodelservice.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "model/edit/takeedit.h"
#include "model/services/fxwindows.h"
#include "timeline/edit/openers/eventopeners.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/headers/trackeventinserts.h"

namespace edit_test {
namespace {

class EventMenuTest : public MainTimelineTest {
 protected:
  // Row 0: audio event a [1 s, 3 s) with twelve takes, take 0 active; row 1: an empty video track.
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 2 * kSecond);
    for (int i = 0; i < kTakes; ++i) {
      QZMEDIA* media = nullptr;
      const std::wstring path = L"C:\\menu\\take" + std::to_wstring(i) + L".wav";
      ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
      media->AddStream(kMediaStreamAudio, 20 * kSecond);
      QZTAKE pattern{};
      pattern.length = a->length;
      ASSERT_EQ(Event_AddTake(project, a, media, &pattern, TRUE, i == 0 ? TRUE : FALSE), S_OK);
      Take_SetName(Event_GetTake(a, i), (L"Take " + std::to_wstring(i)).c_str());
    }
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_AddToSelection(ctx, a);  // as the right press on it leaves it
  }

  // The down-arrow presses that reach the command in the menu a right click at
  // (x, y) shows (the keys pass over grayed items, not over separators); -1
  // when it is absent or grayed.
  int StepsTo(int x, int y, UINT command) {
    ctx->menuPoint = POINT{x, y};
    TrackView_HitTest(ctx, x, y);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    if (!menu) return -1;
    int steps = 0, found = -1;
    for (int i = 0; i < GetMenuItemCount(menu) && found < 0; ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE | MIIM_ID};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.wID == command) found = info.fState & MFS_GRAYED ? -1 : steps;
    }
    DestroyMenu(menu);
    return found;
  }
  // A right click, then the keys the menu's loop takes from the queue behind it.
  void RightClickChoose(int x, int y, int downs) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    for (int i = 0; i < downs; ++i) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    const UINT last = downs > 0 ? VK_RETURN : VK_ESCAPE;
    PostMessageW(window, WM_KEYDOWN, last, 1);
    PostMessageW(window, WM_KEYUP, last, 0xC0000001);
    Pump();
  }

  // The down-arrow presses that reach the submenu whose first item is `first`.
  static int StepsToPopup(HMENU menu, UINT first) {
    int steps = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.hSubMenu && GetMenuItemID(info.hSubMenu, 0) == first) break;
    }
    return steps;
  }
  // A right click at (x, y), then the keys for the menu's loop.
  void RightClickKeys(int x, int y, const std::vector<UINT>& keys) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    for (UINT key : keys) {
      PostMessageW(window, WM_KEYDOWN, key, 1);
      PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
    Pump();
  }

  static constexpr int kTakes = 12;
  QZEVENT* a = nullptr;
};

TEST_F(EventMenuTest, TheTakeListShowsTheLastTenTakesAndChoosesOne) {
  const int x = X(2 * kSecond), y = RowY(0);
  TrackView_HitTest(ctx, x, y);
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64];
  ASSERT_GT(GetMenuStringW(menu, kCmdTakeMenuFirst, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Take 2");
  ASSERT_GT(GetMenuStringW(menu, kCmdTakeMenuLast, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Take 11");
  // Take 0 is active but not listed: an extra checked item names it.
  ASSERT_GT(GetMenuStringW(menu, 16459, text, 64, MF_BYCOMMAND), 0);
  EXPECT_NE(std::wstring(text).find(L"Take 0"), std::wstring::npos);
  EXPECT_TRUE(GetMenuState(menu, 16459, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  // Item CMD_EVENT_TAKE_FIRST + 3 is take 5.
  const int steps = StepsTo(x, y, kCmdTakeMenuFirst + 3);
  ASSERT_GT(steps, 0);
  const std::string before = Stored();
  const int undoSteps = UndoSteps();
  RightClickChoose(x, y, steps);
  EXPECT_EQ(Event_GetActiveTakeIndex(a), 5);
  EXPECT_EQ(UndoSteps(), undoSteps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EventMenuTest, ItemsFollowTheSelectionAndTheClick) {
  struct Case {
    const char* name;
    int row;
    int64_t at;
    UINT command;
    bool enabled;
  };
  const Case cases[] = {
      {"mute on an event", 0, 2 * kSecond, CMD_EDIT_EVENT_MUTE, true},
      {"next take with twelve takes", 0, 2 * kSecond, kCmdNextTake, true},
      {"sync without a sync offset", 0, 2 * kSecond, kCmdSyncByMoving, false},
      {"paste on an empty track after a copy", 1, 2 * kSecond, CMD_EDIT_PASTE, true},
      {"no take commands on an empty track", 1, 2 * kSecond, kCmdNextTake, false},
      {"the trimmer for one online event", 0, 2 * kSecond, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, true},
      {"parent media needs a sub-clip", 0, 2 * kSecond, CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER, false},
      {"the media window for an event with media", 0, 2 * kSecond, CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, true},
      {"a new group needs two selected events", 0, 2 * kSecond, kCmdNewGroup, false},
      {"nothing to leave outside a group", 0, 2 * kSecond, kCmdRemoveFromGroup, false},
      {"invert phase for audio", 0, 2 * kSecond, kCmdInvertPhase, true},
      {"no video switches on audio", 0, 2 * kSecond, kCmdVideoMaintainAspect, false},
      {"properties for one event", 0, 2 * kSecond, CMD_EVENT_PROPERTIES, true},
  };
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(StepsTo(X(k.at), RowY(k.row), k.command) > 0, k.enabled);
  }
}

// A video event alone in the selection: a still picture is neither cut into
// a sub-clip, reversed nor stabilized; a stabilized medium is neither cut nor
// reversed (either would lose its stabilization); a moving picture is all three.
TEST_F(EventMenuTest, AStillPictureOrAStabilizedMediumIsNeitherCutNorReversed) {
  struct Case {
    const char* name;
    double frameRate;
    bool stabilized;
    bool cuts;        // Create Subclip and Reverse
    bool stabilizes;  // Stabilize Media
  };
  const Case cases[] = {
      {"a moving picture", 25.0, false, true, true},
      {"a still picture", 0.0, false, false, false},
      {"a stabilized moving picture", 25.0, true, false, true},
  };
  int64_t at = 3 * kSecond;  // each picture after the one before, all in view
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::wstring path = std::wstring(L"C:\\menu\\picture") + (k.frameRate == 0 ? L".png" : L".avi") +
                              (k.stabilized ? L"|stabilized" : L"");
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    media->AddStream(kMediaStreamVideo, 20 * kSecond)->frameRate = k.frameRate;
    media->hasStabilization = k.stabilized ? 1 : 0;
    QZEVENT* picture = AddEvent(1, at, kSecond);
    QZTAKE pattern{};
    pattern.length = picture->length;
    ASSERT_EQ(Event_AddTake(project, picture, media, &pattern, TRUE, TRUE), S_OK);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    TrackView_ClearSelection(ctx);
    TrackView_AddToSelection(ctx, picture);
    const int x = X(at + kSecond / 2), y = RowY(1);
    EXPECT_EQ(StepsTo(x, y, CMD_EVENT_CREATE_SUBCLIP) > 0, k.cuts);
    EXPECT_EQ(StepsTo(x, y, CMD_EVENT_REVERSE) > 0, k.cuts);
    EXPECT_EQ(StepsTo(x, y, CMD_EVENT_STABILIZE) > 0, k.stabilizes);
    at += 3 * kSecond / 2;
  }
}

TEST_F(EventMenuTest, MuteThroughTheMenuAndEscapeDismisses) {
  const int x = X(2 * kSecond), y = RowY(0);
  const std::string before = Stored();
  const int steps = UndoSteps();
  RightClickChoose(x, y, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
  RightClickChoose(x, y, StepsTo(x, y, CMD_EDIT_EVENT_MUTE));
  EXPECT_TRUE(a->flags & QZEVENT_F_MUTE);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// A media of three audio streams: the stream submenu lists them, the one
// playing checked, and choosing another is one undo step.
TEST_F(EventMenuTest, TheStreamSubmenuChoosesAStream) {
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\menu\three.wav", &media), S_OK);
  for (int i = 0; i < 3; ++i) media->AddStream(kMediaStreamAudio, 20 * kSecond);
  for (int i = 0; i < kTakes; ++i) Event_GetTake(a, i)->media = media;
  const int x = X(2 * kSecond), y = RowY(0);
  TrackView_HitTest(ctx, x, y);
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64];
  EXPECT_GT(GetMenuStringW(menu, kCmdStreamFirst + 2, text, 64, MF_BYCOMMAND), 0);
  EXPECT_EQ(GetMenuState(menu, kCmdStreamFirst + 3, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_TRUE(GetMenuState(menu, kCmdStreamFirst, MF_BYCOMMAND) & MF_CHECKED);
  // The keys: down to the submenu, open it, down to the second stream.
  std::vector<UINT> keys(StepsToPopup(menu, kCmdStreamFirst), VK_DOWN);
  DestroyMenu(menu);
  const std::string before = Stored();
  const int undoSteps = UndoSteps();
  keys.insert(keys.end(), {VK_RIGHT, VK_DOWN, VK_RETURN});
  RightClickKeys(x, y, keys);
  EXPECT_EQ(a->activeTake->streamIndex, 1);
  EXPECT_EQ(UndoSteps(), undoSteps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// A six-channel stream: the channel submenu lists each channel and each
// neighbouring pair; a pair chosen through the popup is one undo step.
TEST_F(EventMenuTest, TheChannelSubmenuOfAWideStreamChoosesAPair) {
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\menu\\six.wav", &media), S_OK);
  media->AddStream(kMediaStreamAudio, 20 * kSecond)->channels = 6;
  for (int i = 0; i < kTakes; ++i) {
    Event_GetTake(a, i)->media = media;
    Event_GetTake(a, i)->channelCount = 2;  // a wide stream's takes play a pair, the first by default
  }
  const int x = X(2 * kSecond), y = RowY(0);
  TrackView_HitTest(ctx, x, y);
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64];
  ASSERT_GT(GetMenuStringW(menu, kCmdChannelItemFirst + 5, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Channel 6");
  EXPECT_EQ(GetMenuState(menu, kCmdChannelItemFirst + 6, MF_BYCOMMAND), static_cast<UINT>(-1));
  ASSERT_GT(GetMenuStringW(menu, kCmdChannelPairItemFirst + 4, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Channels 5/6");
  EXPECT_FALSE(GetMenuState(menu, kCmdChannelsDefault, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, kCmdChannelPairItemFirst, MF_BYCOMMAND) & MF_CHECKED);
  // Down to the submenu, open it on channel 1, on over five channels and two pairs.
  std::vector<UINT> keys(StepsToPopup(menu, kCmdChannelItemFirst), VK_DOWN);
  DestroyMenu(menu);
  keys.push_back(VK_RIGHT);
  keys.insert(keys.end(), 8, VK_DOWN);
  keys.push_back(VK_RETURN);
  const std::string before = Stored();
  const int firstBefore = a->activeTake->firstChannel, countBefore = a->activeTake->channelCount,
            modeBefore = a->audio.channelMode;
  const int undoSteps = UndoSteps();
  RightClickKeys(x, y, keys);
  EXPECT_EQ(a->activeTake->firstChannel, 2);
  EXPECT_EQ(a->activeTake->channelCount, 2);
  EXPECT_EQ(UndoSteps(), undoSteps + 1);
  // Opened again, the menu checks the pair the event plays.
  TrackView_HitTest(ctx, x, y);
  menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  EXPECT_TRUE(GetMenuState(menu, kCmdChannelPairItemFirst + 2, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, kCmdChannelPairItemFirst, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  Undo();
  EXPECT_EQ(EventOf(0, 0)->activeTake->firstChannel, firstBefore);
  EXPECT_EQ(EventOf(0, 0)->activeTake->channelCount, countBefore);
  EXPECT_EQ(EventOf(0, 0)->audio.channelMode, modeBefore);
  EXPECT_TRUE(Stored() == before);
}

// Over a time selection the menu offers to zoom to it, and items bound to
// keys show them after their text.
TEST_F(EventMenuTest, ATimeSelectionOffersItsZoomAndItemsShowTheirKeys) {
  TrackView_ClearSelection(ctx);
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 2 * kSecond, 0);
  EXPECT_GT(StepsTo(X(5 * kSecond), RowY(1), kCmdZoomToSelection), 0);
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, 0);
  EXPECT_LT(StepsTo(X(5 * kSecond), RowY(1), kCmdZoomToSelection), 0);
  // With a selected event, only a click near the time selection offers it.
  TrackView_AddToSelection(ctx, a);
  TrackView_SetCursorAndSelection(ctx, 5 * kSecond, 2 * kSecond, 0);
  EXPECT_GT(StepsTo(X(6 * kSecond), RowY(1), kCmdZoomToSelection), 0);
  EXPECT_LT(StepsTo(X(2 * kSecond), RowY(0), kCmdZoomToSelection), 0);

  TrackView_HitTest(ctx, X(2 * kSecond), RowY(0));
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  wchar_t text[64];
  ASSERT_GT(GetMenuStringW(menu, CMD_EDIT_COPY, text, 64, MF_BYCOMMAND), 0);
  const wchar_t* keys = wcschr(text, L'\b');  // the right-aligned part
  ASSERT_NE(keys, nullptr) << "no keys after the Copy item";
  EXPECT_NE(std::wstring(keys).find(L"C"), std::wstring::npos);
  DestroyMenu(menu);
}

// The inserts a test installs: the track each call names and whether it was
// selected then (the program's inserts put the event on that track then).
struct RecordingInserts final : ITrackEventInserts {
  HRESULT InsertEmpty(TrackViewContext*, QZTRACK* track) override {
    calls.push_back({track, track && (track->flags & QZTRACK_F_SELECTED) != 0});
    return S_OK;
  }
  struct Call {
    QZTRACK* track;
    bool selected;
  };
  std::vector<Call> calls;
};

// Insert Empty Event is offered where the menu opens without selected events,
// or near the time selection; the zoom item only with a time selection.
TEST_F(EventMenuTest, InsertEmptyEventIsOfferedWithoutSelectedEventsOrNearTheTimeSelection) {
  RecordingInserts inserts;
  ITrackEventInserts* before = TrackCommands_InstallEventInserts(&inserts);
  struct Case {
    const char* name;
    bool eventSelected;
    int64_t selectionLength;
    int64_t at;
    bool installed, insert, zoom;
  };
  const Case cases[] = {
      {"nothing selected", false, 0, 5 * kSecond, true, true, false},
      {"a time selection", false, 2 * kSecond, 5 * kSecond, true, true, true},
      {"a selected event", true, 0, 5 * kSecond, true, false, false},
      {"a selected event, near the time selection", true, 2 * kSecond, 5 * kSecond, true, true, true},
      {"a selected event, far from the time selection", true, 2 * kSecond, 12 * kSecond, true, false, false},
      {"no inserts installed", false, 2 * kSecond, 5 * kSecond, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackView_ClearSelection(ctx);
    if (c.eventSelected) TrackView_AddToSelection(ctx, a);
    TrackView_SetCursorAndSelection(ctx, 4 * kSecond, c.selectionLength, 0);
    TrackCommands_InstallEventInserts(c.installed ? &inserts : nullptr);
    EXPECT_EQ(StepsTo(X(c.at), RowY(1), CMD_INSERT_EMPTY_EVENT) > 0, c.insert);
    EXPECT_EQ(StepsTo(X(c.at), RowY(1), kCmdZoomToSelection) > 0, c.zoom);
  }
  // Chosen from the keys on the empty video track: the inserts are asked for
  // that track, which the choice made the selected one.
  TrackCommands_InstallEventInserts(&inserts);
  TrackView_ClearSelection(ctx);
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, 0);
  const int steps = StepsTo(X(5 * kSecond), RowY(1), CMD_INSERT_EMPTY_EVENT);
  ASSERT_GT(steps, 0);
  RightClickChoose(X(5 * kSecond), RowY(1), steps);
  ASSERT_EQ(inserts.calls.size(), 1u);
  EXPECT_EQ(inserts.calls[0].track, Track(1));
  EXPECT_TRUE(inserts.calls[0].selected);
  TrackCommands_InstallEventInserts(before);
}

// Items whose window is not in this build say so in the error box and change
// nothing; an event switch of the menu is one undo step.
TEST_F(EventMenuTest, AWaitingItemTellsWhyAndASwitchIsOneStep) {
  struct Case {
    const char* name;
    UINT command;
    bool box;    // the error box names what the command waits for
    int steps;   // undo steps it adds
  };
  const Case cases[] = {{"open in the trimmer", CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, true, 0},
                        {"select in the media window", CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, true, 0},
                        {"properties", CMD_EVENT_PROPERTIES, true, 0},
                        {"invert phase", kCmdInvertPhase, false, 1}};
  static std::vector<std::wstring> boxes;
  static FakeErrorBox errorBox([](HWND, const wchar_t*, const wchar_t* text, UINT) {
    boxes.push_back(text ? text : L"");
    return IDOK;
  });
  QzErrorHandler_InstallBox(&errorBox);
  const int x = X(2 * kSecond), y = RowY(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    boxes.clear();
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int downs = StepsTo(x, y, k.command);
    ASSERT_GT(downs, 0);
    RightClickChoose(x, y, downs);
    EXPECT_EQ(UndoSteps(), steps + k.steps);
    ASSERT_EQ(boxes.size(), k.box ? 1u : 0u);
    if (k.box) {
      EXPECT_NE(boxes[0].find(L"not available yet"), std::wstring::npos);
      EXPECT_TRUE(Stored() == before);
    } else {
      EXPECT_TRUE(a->audio.stretch & 0x1) << "phase inverted";
      Undo();
      EXPECT_TRUE(Stored() == before);
    }
  }
  QzErrorHandler_InstallBox(nullptr);
}

// A right click inside a fade puts that fade's curves first in the menu;
// the first curve chosen through the keys is one undo step.
TEST_F(EventMenuTest, InsideAFadeTheFadeTypeSubmenuComesFirst) {
  a->fade.fadeIn = kSecond / 2;
  a->fade.curves[0] = kFadeCurveLinear;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  const int inside = X(kSecond + kSecond / 4), outside = X(2 * kSecond), y = RowY(0) + 4;
  for (int x : {inside, outside}) {
    ctx->menuPoint = POINT{x, y};
    TrackView_HitTest(ctx, x, y);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    ASSERT_NE(menu, nullptr);
    HMENU first = GetSubMenu(menu, 0);
    const bool fadeFirst = first && GetMenuItemID(first, 0) >= kCmdFadeCurveFirst &&
                           GetMenuItemID(first, 0) <= kCmdFadeCurveLast;
    EXPECT_EQ(fadeFirst, x == inside);
    DestroyMenu(menu);
  }
  const std::string before = Stored();
  const int steps = UndoSteps();
  Mouse(WM_MOUSEMOVE, inside, y);
  Mouse(WM_RBUTTONDOWN, inside, y, MK_RBUTTON);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(inside, y));
  for (UINT key : {VK_DOWN, VK_RIGHT, VK_RETURN}) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
  Pump();
  EXPECT_EQ(a->fade.curves[0], kFadeCurveFast);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// Over the overlap of two video events, and over the cut between two
// touching ones, the transition submenu follows, offering the standard
// transitions the preferences name (the plain crossfade first); elsewhere
// it does not. Chosen with a real right click and keys over the cut,
// "Insert Crossfade" makes the overlap there (the default transition size,
// centred on the cut) in one undo step, which undo takes back.
TEST_F(EventMenuTest, OverAnOverlapOrACutTheTransitionSubmenuInsertsTheCrossfade) {
  ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
  TrackView_ClearSelection(ctx);
  QZEVENT* first = AddEvent(1, 0, 2 * kSecond);
  QZEVENT* second = AddEvent(1, kSecond + kSecond / 2, 21 * kSecond / 10);
  QZEVENT* third = AddEvent(1, 36 * kSecond / 10, 2 * kSecond);  // touches the second at 3.6 s (frame 90 at 25 fps)
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  ctx->frameQuantum = 25.0;
  g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;
  g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
  const int64_t cut = 36 * kSecond / 10;
  const int overlap = X(kSecond + 3 * kSecond / 4), plain = X(48 * kSecond / 10), atCut = X(cut) + 2, y = RowY(1) + 4;
  for (int x : {overlap, plain, atCut}) {
    SCOPED_TRACE(x);
    ctx->menuPoint = POINT{x, y};
    TrackView_HitTest(ctx, x, y);
    ASSERT_TRUE(timeline->hit.event == first || timeline->hit.event == second || timeline->hit.event == third);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuState(menu, CMD_INSERT_TRANSITION_1, MF_BYCOMMAND) != static_cast<UINT>(-1), x != plain);
    // The other standard and recent slots name transitions that are not installed here.
    EXPECT_EQ(GetMenuState(menu, CMD_INSERT_TRANSITION_2, MF_BYCOMMAND), static_cast<UINT>(-1));
    if (x != plain) {
      wchar_t text[80] = {};
      GetMenuStringW(menu, CMD_INSERT_TRANSITION_1, text, 80, MF_BYCOMMAND);
      EXPECT_NE(std::wstring(text).find(L"Crossfade"), std::wstring::npos);
    }
    DestroyMenu(menu);
  }
  static std::vector<std::wstring> boxes;
  boxes.clear();
  static FakeErrorBox errorBox([](HWND, const wchar_t*, const wchar_t* text, UINT) {
    boxes.push_back(text ? text : L"");
    return IDOK;
  });
  QzErrorHandler_InstallBox(&errorBox);
  TrackView_HitTest(ctx, atCut, y);
  TrackView_AddToSelection(ctx, timeline->hit.event);  // as the right press leaves it
  int transitionAt = -1, crossfadeAt = -1;
  {
    ctx->menuPoint = POINT{atCut, y};
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < GetMenuItemCount(menu) && transitionAt < 0; ++i) {
      HMENU sub = GetSubMenu(menu, i);
      for (int k = 0; sub && k < GetMenuItemCount(sub) && transitionAt < 0; ++k)
        if (GetMenuItemID(sub, k) == CMD_INSERT_TRANSITION_1) transitionAt = i, crossfadeAt = k;
    }
    DestroyMenu(menu);
  }
  ASSERT_GE(transitionAt, 0);
  const std::string before = Stored();
  const int steps = UndoSteps();
  Mouse(WM_MOUSEMOVE, atCut, y);
  Mouse(WM_RBUTTONDOWN, atCut, y, MK_RBUTTON);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(atCut, y));
  std::vector<UINT> keys(static_cast<size_t>(transitionAt) + 1, VK_DOWN);
  keys.push_back(VK_RIGHT);
  keys.insert(keys.end(), static_cast<size_t>(crossfadeAt), VK_DOWN);
  keys.push_back(VK_RETURN);
  for (UINT key : keys) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
  Pump();
  QzErrorHandler_InstallBox(nullptr);
  ModelServices_SetVideoTransitions(nullptr);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
  EXPECT_EQ(second->start + second->length, cut + 4 * kSecond / 10);
  EXPECT_EQ(third->start, cut - 4 * kSecond / 10);
  EXPECT_EQ(third->fade.fadeIn, 8 * kSecond / 10);
  EXPECT_EQ(second->fade.fadeOut, 8 * kSecond / 10);
  EXPECT_EQ(VideoEffectChain_Count(third->video.fadeInChain), 0) << "the plain crossfade is no plug-in";
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// Records where the transition commands point the video FX window.
struct TransitionFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t) override {
    opened.push_back(*target);
    return S_OK;
  }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  std::vector<VideoFxTarget> opened;
};

// Two overlapping video events (first [0, 2 s), second [1.5 s, 3.6 s)) and a
// third touching the second at 3.6 s, at 25 frames a second.
class TransitionMenuTest : public EventMenuTest {
 protected:
  void SetUp() override {
    EventMenuTest::SetUp();
    ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
    TrackView_ClearSelection(ctx);
    first = AddEvent(1, 0, 2 * kSecond);
    second = AddEvent(1, kSecond + kSecond / 2, 21 * kSecond / 10);
    third = AddEvent(1, 36 * kSecond / 10, 2 * kSecond);
    Project_UpdateLength(project, TRUE, FALSE);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    ctx->frameQuantum = 25.0;
    g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;
    g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
    boxes.clear();
    QzErrorHandler_InstallBox(&errorBox);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    ModelServices_SetFxWindows(nullptr);
    ModelServices_SetVideoTransitions(nullptr);
    EventMenuTest::TearDown();
  }
  // The keys from a right click at (x, y) to the item of the transition
  // submenu; empty when the submenu or the item is absent.
  std::vector<UINT> KeysToTransitionItem(int x, int y, UINT id) {
    ctx->menuPoint = POINT{x, y};
    TrackView_HitTest(ctx, x, y);
    TrackView_AddToSelection(ctx, timeline->hit.event);  // as the right press leaves it
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    std::vector<UINT> keys;
    int steps = 0;
    for (int i = 0; menu && i < GetMenuItemCount(menu) && keys.empty(); ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_SUBMENU};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      int inner = 0;
      for (int k = 0; info.hSubMenu && k < GetMenuItemCount(info.hSubMenu); ++k) {
        MENUITEMINFOW item{sizeof(item), MIIM_FTYPE | MIIM_ID};
        GetMenuItemInfoW(info.hSubMenu, k, TRUE, &item);
        if (item.fType & MFT_SEPARATOR) continue;
        if (item.wID == id) {
          keys.assign(static_cast<size_t>(steps), VK_DOWN);
          keys.push_back(VK_RIGHT);
          keys.insert(keys.end(), static_cast<size_t>(inner), VK_DOWN);
          keys.push_back(VK_RETURN);
          break;
        }
        ++inner;
      }
    }
    if (menu) DestroyMenu(menu);
    return keys;
  }
  int Y() { return RowY(1) + 4; }

  QZEVENT *first = nullptr, *second = nullptr, *third = nullptr;
  static inline std::vector<std::wstring> boxes;
  FakeErrorBox errorBox{[](HWND, const wchar_t*, const wchar_t* text, UINT) {
    boxes.push_back(text ? text : L"");
    return IDOK;
  }};
};

// "Convert to Cut" of the overlap's submenu, chosen with a right click and
// keys: the first event ends and the second starts at the overlap's middle
// (on a frame), without fades there, in one undo step. A cut offers no
// such item.
TEST_F(TransitionMenuTest, ConvertToCutMakesTheOverlapACutAtItsMiddle) {
  const int y = Y();
  EXPECT_TRUE(KeysToTransitionItem(X(36 * kSecond / 10) + 2, y, CMD_EDIT_CONVERT_TRANSITION_TO_CUT).empty())
      << "a cut is no transition to convert";
  const int at = X(kSecond + 3 * kSecond / 4);
  const std::vector<UINT> keys = KeysToTransitionItem(at, y, CMD_EDIT_CONVERT_TRANSITION_TO_CUT);
  ASSERT_FALSE(keys.empty());
  const std::string before = Stored();
  const int steps = UndoSteps();
  RightClickKeys(at, y, keys);
  EXPECT_TRUE(boxes.empty());
  const int64_t cut = 44 * kSecond / 25;  // 1.75 s to the nearest frame
  EXPECT_EQ(first->start, 0);
  EXPECT_EQ(first->start + first->length, cut);
  EXPECT_EQ(second->start, cut);
  EXPECT_EQ(second->start + second->length, 36 * kSecond / 10);
  EXPECT_EQ(first->fade.fadeOut, 0);
  EXPECT_EQ(second->fade.fadeIn, 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// "Transition Properties..." over the overlap opens the video FX window on
// the transition chain of the edge the overlap is (kind 7 for a fade-in,
// 8 for a fade-out) and changes nothing; without FX windows the box says
// what it waits for.
TEST_F(TransitionMenuTest, TransitionPropertiesOpenTheVideoFxWindowOnTheEdge) {
  TransitionFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  const int at = X(kSecond + 3 * kSecond / 4), y = Y();
  TransitionHit hit{};
  const int edge = TrackView_FindTransitionAt(ctx, first->track, TrackView_XToTime(ctx, at), &hit);
  ASSERT_NE(edge, kTransitionEdgeNone);
  const UINT id = edge == kTransitionEdgeOut ? CMD_EVENT_TRANSITION_OUT : CMD_EVENT_TRANSITION_IN;
  const int downs = StepsTo(at, y, id);
  ASSERT_GT(downs, 0);
  TrackView_AddToSelection(ctx, timeline->hit.event);  // as the right press leaves it
  const std::string before = Stored();
  const int steps = UndoSteps();
  RightClickChoose(at, y, downs);
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.opened[0].kind, edge == kTransitionEdgeOut ? kVideoFxTransitionOut : kVideoFxTransitionIn);
  EXPECT_EQ(windows.opened[0].owner, hit.event);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);

  ModelServices_SetFxWindows(nullptr);
  RightClickChoose(at, y, StepsTo(at, y, id));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(QzGetString(nullptr, IDS_WAITS_FOR_VIDEO_FX)), std::wstring::npos);
  EXPECT_TRUE(Stored() == before);
}

// "Insert Other..." over a cut first makes the overlap with the default
// transition (one undo step), then opens the video FX window on the new
// edge, where another transition is chosen.
TEST_F(TransitionMenuTest, InsertOtherOverACutMakesTheOverlapAndOpensItsWindow) {
  TransitionFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  const int64_t cut = 36 * kSecond / 10;
  const int at = X(cut) + 2, y = Y();
  const std::vector<UINT> keys = KeysToTransitionItem(at, y, CMD_EVENT_OTHER_TRANSITION);
  ASSERT_FALSE(keys.empty());
  const std::string before = Stored();
  const int steps = UndoSteps();
  RightClickKeys(at, y, keys);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(second->start + second->length, cut + 4 * kSecond / 10);
  EXPECT_EQ(third->start, cut - 4 * kSecond / 10);
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_EQ(windows.opened.size(), 1u);
  const VideoFxTarget& shown = windows.opened[0];
  EXPECT_TRUE((shown.owner == third && shown.kind == kVideoFxTransitionIn) ||
              (shown.owner == second && shown.kind == kVideoFxTransitionOut));
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// Records what Select in Media Pool hands the media window.
struct RecordingMediaWindow final : ITrackViewMediaWindow {
  HRESULT SelectMedia(QZMEDIA* const* media, int count, bool extend) override {
    chosen.assign(media, media + count);
    extended = extend;
    ++calls;
    return S_OK;
  }
  std::vector<QZMEDIA*> chosen;
  bool extended = false;
  int calls = 0;
};

// The menu's "Select in Media Pool" hands the media window the media of the
// selected events (each once), replacing its selection, or with Ctrl held
// adding to it; it is no undo step and changes nothing.
TEST_F(EventMenuTest, SelectInMediaPoolSelectsTheSelectedEventsMedia) {
  RecordingMediaWindow pool;
  TrackView_InstallMediaWindow(&pool);
  QZEVENT* other = AddEvent(0, 5 * kSecond, kSecond);
  QZMEDIA* otherMedia = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\menu\\other.wav", &otherMedia), S_OK);
  otherMedia->AddStream(kMediaStreamAudio, 20 * kSecond);
  QZTAKE pattern{};
  pattern.length = other->length;
  ASSERT_EQ(Event_AddTake(project, other, otherMedia, &pattern, TRUE, TRUE), S_OK);
  QZEVENT* same = AddEvent(0, 7 * kSecond, kSecond);  // plays a's media too
  pattern.length = same->length;
  ASSERT_EQ(Event_AddTake(project, same, a->activeTake->media, &pattern, TRUE, TRUE), S_OK);
  Project_UpdateLength(project, TRUE, FALSE);
  TrackView_AddToSelection(ctx, other);
  TrackView_AddToSelection(ctx, same);
  const int x = X(2 * kSecond), y = RowY(0);
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int downs = StepsTo(x, y, CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL);
  ASSERT_GT(downs, 0);
  RightClickChoose(x, y, downs);
  ASSERT_EQ(pool.calls, 1);
  EXPECT_FALSE(pool.extended);
  ASSERT_EQ(pool.chosen.size(), 2u);
  EXPECT_NE(std::find(pool.chosen.begin(), pool.chosen.end(), a->activeTake->media), pool.chosen.end());
  EXPECT_NE(std::find(pool.chosen.begin(), pool.chosen.end(), otherMedia), pool.chosen.end());
  // The command with Ctrl held (a right click with Ctrl is another gesture) adds to the window's selection.
  {
    ScopedModifiers held(false, true, false);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, 0), 0);
  }
  EXPECT_EQ(pool.calls, 2);
  EXPECT_TRUE(pool.extended);
  EXPECT_EQ(pool.chosen.size(), 2u);
  TrackView_InstallMediaWindow(nullptr);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

// The external editors the menu's items reach, with a configured audio
// editor of kind 1 and an image editor.
struct MenuEditors final : ITrackViewExternalEditors {
  HRESULT OpenAudio(const wchar_t* path, int64_t, int64_t) override {
    audio = path;
    return S_OK;
  }
  HRESULT OpenImage(const wchar_t* path) override {
    image = path;
    return S_OK;
  }
  int AudioEditorKind() override { return 1; }
  BOOL HasImageEditor() override { return TRUE; }
  BOOL IsProjectFile(const wchar_t*) override { return project; }
  std::wstring audio, image;
  BOOL project = FALSE;
};

// An audio event's menu offers the audio editor's two items, named for the
// configured editor; "Open in Audio Editor" chosen with keys opens the
// event's file. A project file greys the first (the copy is rendered, so it
// stays). A video event offers the image editor instead.
TEST_F(EventMenuTest, TheEditorItemsFollowTheConfiguredEditors) {
  MenuEditors editors;
  TrackView_InstallExternalEditors(&editors);
  a->activeTake->media->flags &= ~QZMEDIA_F_OFFLINE;
  const int x = X(2 * kSecond), y = RowY(0);
  {
    ctx->menuPoint = POINT{x, y};
    TrackView_HitTest(ctx, x, y);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    ASSERT_NE(menu, nullptr);
    wchar_t text[120] = {};
    ASSERT_GT(GetMenuStringW(menu, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, text, 120, MF_BYCOMMAND), 0);
    const wchar_t* named = QzGetString(nullptr, 16518);
    if (named && *named) EXPECT_EQ(std::wstring(text), named);
    EXPECT_NE(GetMenuState(menu, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, CMD_EDIT_OPEN_IN_IMAGE_EDITOR, MF_BYCOMMAND), static_cast<UINT>(-1));
    DestroyMenu(menu);
  }
  const std::string before = Stored();
  const int downs = StepsTo(x, y, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR);
  ASSERT_GT(downs, 0);
  RightClickChoose(x, y, downs);
  EXPECT_EQ(editors.audio, a->activeTake->media->path);
  EXPECT_TRUE(Stored() == before);
  editors.project = TRUE;
  EXPECT_EQ(StepsTo(x, y, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR), -1) << "grey for a project file";
  EXPECT_GT(StepsTo(x, y, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR), 0);
  editors.project = FALSE;

  QZEVENT* picture = AddEvent(1, kSecond, kSecond);
  TrackView_ClearSelection(ctx);
  TrackView_AddToSelection(ctx, picture);
  ctx->menuPoint = POINT{X(kSecond + kSecond / 2), RowY(1)};
  TrackView_HitTest(ctx, ctx->menuPoint.x, ctx->menuPoint.y);
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(GetMenuState(menu, CMD_EDIT_OPEN_IN_IMAGE_EDITOR, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(menu, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, MF_BYCOMMAND), static_cast<UINT>(-1));
  DestroyMenu(menu);
  TrackView_InstallExternalEditors(nullptr);
}

// Every item of the event area's menus has a letter of its own within its
// popup (a repeated letter runs only the first item that has it): an audio
// event with its takes, channels and editors, a video event beside another
// (fade, transition and image editor items), an empty track's area, each
// with a time selection and the empty event's insert. Properties has its
// letter among them.
TEST_F(EventMenuTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  MenuEditors editors;
  TrackView_InstallExternalEditors(&editors);
  RecordingInserts inserts;
  ITrackEventInserts* insertsBefore = TrackCommands_InstallEventInserts(&inserts);
  QZEVENT* picture = AddEvent(1, kSecond, 2 * kSecond);
  AddEvent(1, 2 * kSecond + kSecond / 2, 2 * kSecond);
  TrackView_SetCursorAndSelection(ctx, kSecond, 4 * kSecond, 0);
  const struct {
    const char* name;
    QZEVENT* selected;
    int x, y;
  } cases[] = {
      {"audio event", a, X(2 * kSecond), RowY(0)},
      {"video event", picture, X(kSecond + kSecond / 10), RowY(1)},
      {"video overlap", picture, X(2 * kSecond + kSecond / 2 + kSecond / 4), RowY(1)},
      {"track area", nullptr, X(8 * kSecond), RowY(0)},
  };
  for (const auto& c : cases) {
    TrackView_ClearSelection(ctx);
    if (c.selected) TrackView_AddToSelection(ctx, c.selected);
    ctx->menuPoint = POINT{c.x, c.y};
    TrackView_HitTest(ctx, c.x, c.y);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    ASSERT_NE(menu, nullptr) << c.name;
    for (const std::string& clash : menuletters::Clashes(menu, c.name)) ADD_FAILURE() << clash;
    wchar_t text[64] = {};
    if (c.selected) {
      GetMenuStringW(menu, CMD_EVENT_PROPERTIES, text, 64, MF_BYCOMMAND);
      EXPECT_EQ(menuletters::LetterOf(text), L'r') << c.name;
    }
    DestroyMenu(menu);
  }
  TrackCommands_InstallEventInserts(insertsBefore);
  TrackView_InstallExternalEditors(nullptr);
}

}  // namespace
}  // namespace edit_test
