// The track list's keys as a user types them into the strip with the list
// focused: focus moves by pages, ends and typed track numbers (two digits
// typed quickly), extended selections over collapsed groups, nudges of the
// focus track's sliders as one undo step each, the numeric keypad on its pan.
#include "timeline/headers/tracklistfocus.h"

#include <vector>

#include "framework/appprefs.h"
#include "model/automation/automation.h"
#include "model/core/track.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/keychord.h"

namespace {

using namespace tracklist_test;

// A chord time-out no real timer reaches while a test runs.
constexpr int32_t kLongChordMs = 60000;

DWORD g_now = 0;
struct TestClock final : ITypedKeyClock {
  DWORD Now() override { return g_now; }
} g_testClock;

// Twelve audio tracks, four of them shown at a time.
class TrackListKeysTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    return kTypes;
  }
  void SetUp() override {
    TrackListTest::SetUp();
    g_now = GetTickCount();
    TrackView_InstallKeyClock(&g_testClock);
  }
  void TearDown() override {
    TrackView_InstallKeyClock(nullptr);
    TrackListTest::TearDown();
  }
  void Type(UINT key, bool shift = false, bool ctrl = false) {
    ScopedModifiers mods(shift, ctrl);
    KeyToList(key);
  }
  // Rows 3..5 grouped, collapsed when asked.
  void GroupRows(bool collapsed) {
    Select({3, 4, 5});
    ASSERT_TRUE(SUCCEEDED(TrackGroup_Create(project, ctx, 3, 5)));
    if (collapsed) ASSERT_TRUE(SUCCEEDED(TrackGroup_SetCollapsed(project, ctx, 3, true, true)));
    Select({});
    state->flags |= kListRelayout;
    Pump();
  }
};

// Digits go through the strip's two-key chord: a first digit waits (the
// focus stays) for a second one or for the time-out, when it goes alone.
TEST_F(TrackListKeysTest, DigitsFocusTheTrackOfTheirNumber) {
  struct Step {
    const char* name;
    UINT key;
    bool timeOut;  // the chord's time-out comes after the key
    int focus;
  };
  const Step steps[] = {
      {"one digit goes alone at its time-out", '3', true, 2},
      {"0 alone is track 10", '0', true, 9},
      {"1 then 2 is track 12: the 1 waits", '1', false, 9},
      {"", '2', false, 11},
      {"a third digit starts again", '4', true, 3},
      {"0 then 5 is track 5", '0', false, 3},
      {"", '5', false, 4},
      {"a number past the end is the last track", '9', false, 4},
      {"", '9', false, 11},
      {"another key breaks the chord off: the 1 never goes", VK_HOME, false, 0},
      {"", '1', false, 0},
      {"", VK_DOWN, false, 1},
      {"", '3', true, 2},
  };
  const int32_t saved = g_appPrefs.editing.keyChordTimeoutMs;
  g_appPrefs.editing.keyChordTimeoutMs = kLongChordMs;  // only this test ends a chord by its time-out
  for (const Step& s : steps) {
    g_now += 10;
    Type(s.key);
    if (s.timeOut) ChordTimeOut();
    EXPECT_EQ(ctx->focusTrack, s.focus) << s.name << " " << static_cast<char>(s.key);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{s.focus})) << s.name;
  }
  g_appPrefs.editing.keyChordTimeoutMs = saved;
}

// The second digit joins the first as long as the Editing preference's
// two-key chord time-out says, counted by when the digits were typed: past
// it the first goes alone at once and the second waits in its turn.
TEST_F(TrackListKeysTest, TheSecondDigitWaitsByTheStoredChordTimeOut) {
  struct Case {
    int32_t timeoutMs;
    DWORD after;
    int afterBoth;     // the focus once '1' then '2' are handled
    int afterTimeOut;  // and once a waiting digit went alone
  };
  const Case cases[] = {
      {3000, 2500, 11, 11},  // within a time-out: track 12
      {3000, 3001, 0, 1},    // past it: track 1, then track 2
      {kLongChordMs, 50000, 11, 11},
      {kLongChordMs, kLongChordMs + 1, 0, 1},
  };
  constexpr int kStartFocus = 5;
  const int32_t saved = g_appPrefs.editing.keyChordTimeoutMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time-out " << c.timeoutMs << " ms, second digit after " << c.after);
    g_appPrefs.editing.keyChordTimeoutMs = c.timeoutMs;
    TrackView_SetFocusTrack(ctx, kStartFocus, kFocusSelectAlone, TRUE);
    g_now = GetTickCount();  // no real time passes: no timer fires meanwhile
    Type('1');
    g_now += c.after;
    Type('2');
    EXPECT_EQ(ctx->focusTrack, c.afterBoth);
    ChordTimeOut();
    EXPECT_EQ(ctx->focusTrack, c.afterTimeOut);
  }
  g_appPrefs.editing.keyChordTimeoutMs = saved;
}

// A digit waiting for its second one is the track list's: the focus moving
// to another pane or leaving the strip, or a click, before the time-out lets
// it go, so that it neither joins a digit typed into the marker bar nor
// moves the focus track once the user has gone elsewhere or clicked another.
TEST_F(TrackListKeysTest, AWaitingDigitGoesWithTheFocusOrAClick) {
  enum class Then { kMarkerBarTakesTheKeyboard, kStripLosesTheFocus, kClickOnAnotherHeader };
  struct Case {
    const char* name;
    Then then;
    int focus;  // the focus track once the time-out has come
  };
  constexpr int kStartFocus = 5, kClickedRow = 2;
  const Case cases[] = {
      {"the marker bar takes the keyboard", Then::kMarkerBarTakesTheKeyboard, kStartFocus},
      {"the strip loses the focus", Then::kStripLosesTheFocus, kStartFocus},
      {"another header is clicked", Then::kClickOnAnotherHeader, kClickedRow},
  };
  const int32_t saved = g_appPrefs.editing.keyChordTimeoutMs;
  g_appPrefs.editing.keyChordTimeoutMs = kLongChordMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackView_SetFocusTrack(ctx, kStartFocus, kFocusSelectAlone, TRUE);
    g_now += 10;
    Type('1');
    ASSERT_EQ(ctx->pendingKey.key, static_cast<UINT>('1')) << "the first digit waits";
    switch (c.then) {
      case Then::kMarkerBarTakesTheKeyboard:
        TrackView_SetFocusPane(ctx, kPaneMarkerBar);
        g_now += 10;
        Key('2');
        EXPECT_EQ(ctx->pendingKey.key, static_cast<UINT>('2')) << "the marker bar's digit begins a chord of its own";
        EXPECT_EQ(ctx->pendingKey.flags, static_cast<uint32_t>(kKeyPending));
        break;
      case Then::kStripLosesTheFocus:
        SetFocus(nullptr);
        Pump();
        EXPECT_EQ(ctx->pendingKey.flags, 0u);
        break;
      case Then::kClickOnAnotherHeader:
        ClickAt(POINT{Mid(Header(kClickedRow)->body.left, Header(kClickedRow)->minimize.right) + 2,
                      RowY(kClickedRow) + 12});
        EXPECT_EQ(ctx->pendingKey.flags, 0u);
        break;
    }
    ChordTimeOut();
    SetFocus(window);
    EXPECT_EQ(ctx->focusTrack, c.focus);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{c.focus}));
  }
  g_appPrefs.editing.keyChordTimeoutMs = saved;
}

TEST_F(TrackListKeysTest, PagesMoveByTheTracksThatFitAndShiftExtendsFromTheAnchor) {
  const int page = static_cast<int>(ctx->verticalExtent / TrackView_RowUnitsAt(ctx, 0));
  ASSERT_GE(page, 2);
  Type(VK_HOME);
  Type(VK_NEXT);
  EXPECT_EQ(ctx->focusTrack, page);
  Type(VK_NEXT, true);
  EXPECT_EQ(ctx->focusTrack, 2 * page);
  std::vector<int> range;
  for (int i = page; i <= 2 * page; ++i) range.push_back(i);
  EXPECT_EQ(SelectedRows(), range) << "the range runs from the anchor";
  Type(VK_PRIOR);
  EXPECT_EQ(ctx->focusTrack, page);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{page}));
  Type(VK_END);
  Type(VK_NEXT);
  EXPECT_EQ(ctx->focusTrack, 11) << "the last track keeps the focus";
}

TEST_F(TrackListKeysTest, ACollapsedGroupIsPassedOverOrTakenWholeWithShift) {
  GroupRows(true);
  // From below, Up passes the hidden tracks and lands on the group's header.
  TrackView_SetFocusTrack(ctx, 6, kFocusSelectAlone);
  Type(VK_UP);
  EXPECT_EQ(ctx->focusTrack, 3);
  // From above, Shift+Down into the group takes it whole.
  TrackView_SetFocusTrack(ctx, 2, kFocusSelectAlone);
  Type(VK_DOWN, true);
  EXPECT_EQ(ctx->focusTrack, 3);
  Type(VK_DOWN, true);
  EXPECT_EQ(ctx->focusTrack, 5) << "extending down ends on the group's last track";
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_TRUE(Track_IsGroupSelected(Track(3))) << "the group lies whole in the range";
  // A range ending inside the collapsed group selects all of it.
  TrackView_SetFocusTrack(ctx, 7, kFocusSelectAlone);
  TrackView_SetFocusTrack(ctx, 4, kFocusRange);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4, 5, 6, 7}));
}

// Ctrl+Left and Right nudge the focus track's volume, with Shift its pan;
// selected tracks of the type follow; each key is one undo step.
TEST_F(TrackListKeysTest, NudgesAndTheKeypadMoveTheFocusTracksSliders) {
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
  TrackView_SetTrackRowHeight(ctx, Track(1), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
  state->flags |= kListRelayout;
  Pump();
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  Track(1)->flags |= QZTRACK_F_SELECTED;
  TrackControl_SetSliderValue(kControlVolume, Track(1), -100);
  struct Step {
    const char* name;
    UINT key;
    bool shift;
    int32_t volume0, pan0, volume1;
  };
  const Step steps[] = {
      {"volume up", VK_RIGHT, false, 1, 0, -99},
      {"volume down", VK_LEFT, false, 0, 0, -100},
      {"pan right", VK_RIGHT, true, 0, 1, -100},
  };
  for (const Step& s : steps) {
    const int before = UndoSteps();
    Type(s.key, s.shift, true);
    EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, Track(0)), s.volume0) << s.name;
    EXPECT_EQ(TrackControl_GetSliderValue(kControlPan, Track(0)), s.pan0) << s.name;
    EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, Track(1)), s.volume1) << s.name;
    EXPECT_EQ(UndoSteps(), before + 1) << s.name;
  }
  // The keypad's columns put the pan left, centre and right.
  const struct {
    UINT key;
    int32_t pan;
  } pads[] = {{VK_NUMPAD4, -100}, {VK_NUMPAD9, 100}, {VK_NUMPAD5, 0}, {VK_NUMPAD1, -100}};
  for (const auto& p : pads) {
    Type(p.key);
    EXPECT_EQ(TrackControl_GetSliderValue(kControlPan, Track(0)), p.pan) << p.key;
  }
  // While automation controls read the envelope the keys leave the track alone.
  Track(0)->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  ASSERT_NE(Track(0)->automation, nullptr);
  Track(0)->automation->SetAutomationState(kAutomationRead, FALSE);
  const int before = UndoSteps();
  const int32_t volume = TrackControl_GetSliderValue(kControlVolume, Track(0));
  const int32_t pan = TrackControl_GetSliderValue(kControlPan, Track(0));
  Type(VK_RIGHT, false, true);
  Type(VK_NUMPAD6);
  EXPECT_EQ(UndoSteps(), before);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, Track(0)), volume);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlPan, Track(0)), pan);
}

// Keys the list does not take go on to the event area: the cursor moves.
TEST_F(TrackListKeysTest, OtherKeysReachTheEventArea) {
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  ctx->cursor = 5 * kSecond;
  Type(VK_RIGHT);
  EXPECT_GT(ctx->cursor, 5 * kSecond);
  EXPECT_EQ(ctx->focusTrack, 0);
  EXPECT_EQ(ctx->focusPane, kPaneTrackList);
}

// The timeline's height keys typed with the list focused change every
// track's height and leave the focus where it was: held with Ctrl and Alt
// an arrow is no plain arrow of the list. Alt comes as a system key.
TEST_F(TrackListKeysTest, TheHeightKeysTypedInTheListResizeEveryTrackAndKeepTheFocus) {
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = 80;
  state->flags |= kListRelayout;
  Pump();
  const int32_t visible = TrackHeight_VisibleHeight(ctx);
  struct Case {
    const char* name;
    UINT key;
    bool shift, ctrl, alt;
    int32_t height;  // of every track after it
  };
  const Case cases[] = {
      {"Ctrl+Shift+Alt+Down", VK_DOWN, true, true, true, 79},
      {"Ctrl+Shift+Alt+Up", VK_UP, true, true, true, 80},
      {"Ctrl+Shift+Down", VK_DOWN, true, true, false, TrackView_NextHeightStep(visible, kHeightStepSmaller, 80)},
  };
  TrackView_SetFocusTrack(ctx, 1, kFocusSelectAlone);
  for (const Case& c : cases) {
    {
      ScopedModifiers mods(c.shift, c.ctrl, c.alt);
      TrackView_SetFocusPane(ctx, kPaneTrackList);
      const UINT down = c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = c.alt ? WM_SYSKEYUP : WM_KEYUP;
      const LPARAM context = c.alt ? 0x20000000 : 0;
      Post(down, c.key, 1 | context);
      Post(up, c.key, 0xC0000001 | context);
      Pump();
    }
    for (int i = 0; i < project->tracks->count; ++i) EXPECT_EQ(Track(i)->height, c.height) << c.name << " track " << i;
    EXPECT_EQ(ctx->focusTrack, 1) << c.name;
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1})) << c.name;
  }
}

TEST_F(TrackListKeysTest, OnlyTheFocusPartsOfAHeaderTakeTheKeyboardFocus) {
  struct Case {
    uint32_t part;
    bool takes;
  };
  const Case cases[] = {{kPartHeader, true},        {kPartNameBox, true},    {kPartNumberBox, true},
                        {kPartSlider1Label, true},  {kPartChildConnector, true}, {kPartKeyframeArea, true},
                        {kPartGroupRow, true},      {kPartGroupColumn, true}, {kPartMute, false},
                        {kPartSlider1, false},      {kPartOutputMeter, false}, {kPartGroupExpand, false}};
  for (const Case& c : cases) EXPECT_EQ(TrackList_PartTakesFocus(ctx, c.part), c.takes) << c.part;
  TrackViewPane* list = ctx->panes[kPaneTrackList];
  EXPECT_EQ(list->handlers->OnNotify(ctx, list, kNotifyFocusPane, 0, (kPaneTrackList << 16) | kPartNameBox),
            kPaneTrackList);
  EXPECT_EQ(list->handlers->OnNotify(ctx, list, kNotifyFocusPane, 0, (kPaneTrackList << 16) | kPartMute), -1);
  EXPECT_EQ(list->handlers->OnNotify(ctx, list, kNotifyFocusPane, 0, kPartNameBox), 0) << "another pane's code";
}

}  // namespace
