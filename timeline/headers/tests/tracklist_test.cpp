// The track list of the main timeline driven as a user drives it: mouse and
// key messages to the strip window, then the model checked. Track commands
// are one undo step each, and undoing one restores the project's stored
// form byte for byte.
#include "timeline/headers/tracklist.h"

#include <cstdio>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "model/edit/trackremoval.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackcontrolchange.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklistcompositing.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

using namespace tracklist_test;

// Drives the strip window over four rows, audio and video in turn, and checks layout, hit testing,
// tooltips, selection, commands and painting. The rectangles of a row's header tell the tests
// where to point, and setting kListRelayout makes a changed name, level or flag reach those
// rectangles. Tests of undo take the stored form before a change and compare it after the undo,
// once the selection is cleared. The cases of a table share one window and project, so each either
// puts back what it changed or builds on the case before it.
TEST_F(TrackListTest, ColumnWidthKeepsRoomForTheEventAreaAndMinimisesToThreePixels) {
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  EXPECT_EQ(pane.width, state->width + 5);
  EXPECT_EQ(ctx->panes[kPaneEventArea]->rect.left, pane.rect.right);
  struct Case {
    const char* name;
    int stripWidth;
    int32_t width;
    int paneWidth;
  };
  // The pane is the column width plus 5 for the splitter: 250 gives 255. In a strip of 300 the
  // pane stops at 200 so that 100 stay for the events. A width of 12 is still kept (17), while 11
  // minimises to 3 + 5 = 8.
  const Case cases[] = {{"plain", kStripWidth, 250, 255},
                        {"capped to leave 100 pixels", 300, 250, 200},
                        {"the least width", kStripWidth, 12, 17},
                        {"below the least width minimises", kStripWidth, 11, 8},
                        {"above the most", 20000, 20000, 16384 + 5}};
  for (const Case& c : cases) {
    MoveWindow(window, 0, 0, c.stripWidth, kStripHeight, TRUE);
    TrackView_SetTrackListWidth(ctx, c.width);
    Pump();
    EXPECT_EQ(ctx->panes[kPaneTrackList]->width, c.paneWidth) << c.name;
  }
  // The strip gets its usual size back before the width is set, because the cap depends on the
  // strip: at 300 wide, 250 would again show a pane of 200.
  MoveWindow(window, 0, 0, kStripWidth, kStripHeight, TRUE);
  TrackView_SetTrackListWidth(ctx, 250);
  EXPECT_EQ(state->width, 250);
  EXPECT_FALSE(state->minimized);
  // A double click on the splitter minimises the list; another restores it.
  const int splitterX = ctx->panes[kPaneTrackList]->rect.right - 3;
  Mouse(WM_MOUSEMOVE, splitterX, RowY(0));
  Mouse(WM_LBUTTONDBLCLK, splitterX, RowY(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, splitterX, RowY(0));
  EXPECT_EQ(ctx->panes[kPaneTrackList]->width, 8);
  TrackView_ToggleTrackListMinimized(ctx);
  EXPECT_EQ(ctx->panes[kPaneTrackList]->width, 255);
}

// A list minimised to its splitter shows no header to take the keys: the
// strip's keys leave the list (and the bus rows) for the event area, however
// the list was minimised; a strip without the keys keeps its pane.
TEST_F(TrackListTest, MinimisingTheListHandsItsKeysToTheEventArea) {
  enum How { kDoubleClick, kDragNarrow, kToggle };
  struct Case {
    const char* name;
    int pane;
    How how;
    bool stripHasKeys;
    int paneAfter;
  };
  const Case cases[] = {{"double click on the splitter", kPaneTrackList, kDoubleClick, true, kPaneEventArea},
                        {"splitter dragged below the least width", kPaneTrackList, kDragNarrow, true, kPaneEventArea},
                        {"the view command's toggle", kPaneTrackList, kToggle, true, kPaneEventArea},
                        {"keys on the bus rows", kPaneBusRows, kToggle, true, kPaneEventArea},
                        {"keys already on the event area", kPaneEventArea, kDoubleClick, true, kPaneEventArea},
                        {"the strip without the keys", kPaneTrackList, kToggle, false, kPaneTrackList}};
  for (const Case& c : cases) {
    // The case before left the list minimised, so it is opened again here; the assertion after it
    // stops the test if the list did not open, since a toggle would then work the wrong way round.
    TrackView_SetTrackListWidth(ctx, 250);
    Pump();
    ASSERT_FALSE(state->minimized) << c.name;
    TrackView_SetFocusPane(ctx, c.pane);
    // The keys are taken away after the pane is chosen. The pane stays recorded as the track list
    // while the strip has no keyboard focus, which is the state the last case expects to find
    // unchanged.
    if (!c.stripHasKeys) SetFocus(nullptr);
    const int splitterX = ctx->panes[kPaneTrackList]->rect.right - 3;
    switch (c.how) {
      case kDoubleClick:
        Mouse(WM_MOUSEMOVE, splitterX, RowY(0));
        Mouse(WM_LBUTTONDBLCLK, splitterX, RowY(0), MK_LBUTTON);
        Mouse(WM_LBUTTONUP, splitterX, RowY(0));
        break;
      case kDragNarrow:
        Mouse(WM_MOUSEMOVE, splitterX, RowY(0));
        Mouse(WM_LBUTTONDOWN, splitterX, RowY(0), MK_LBUTTON);
        // The drag goes in two moves: 120 to the left leaves a column of about 130, still a valid
        // width, and 245 leaves about 5, below the least width of 12, where the list must
        // minimise.
        Mouse(WM_MOUSEMOVE, splitterX - 120, RowY(0), MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, splitterX - 245, RowY(0), MK_LBUTTON);
        Mouse(WM_LBUTTONUP, splitterX - 245, RowY(0));
        break;
      case kToggle: TrackView_ToggleTrackListMinimized(ctx); break;
    }
    Pump();
    EXPECT_TRUE(state->minimized) << c.name;
    EXPECT_EQ(ctx->panes[kPaneTrackList]->width, 8) << c.name;
    EXPECT_EQ(TrackView_GetFocusPane(ctx), c.paneAfter) << c.name;
  }
  // Restoring the list leaves the keys where they are.
  TrackView_SetFocusPane(ctx, kPaneEventArea);
  TrackView_ToggleTrackListMinimized(ctx);
  EXPECT_FALSE(state->minimized);
  EXPECT_EQ(TrackView_GetFocusPane(ctx), kPaneEventArea);
  TrackView_SetTrackListWidth(ctx, 250);
}

// Other tracks in the same number (a project read again, an undo that made
// its tracks anew): the headers take the tracks the project holds now, never
// the ones that went (their tooltips and paint read the track).
TEST_F(TrackListTest, HeadersFollowTracksReplacedInTheSameNumber) {
  ASSERT_EQ(Header(0)->track, Track(0));
  // QzList_Item gives the address of the slot in the list, so the swap exchanges the tracks in
  // place. The count stays four and the test sets no relayout flag, so headers that only watched
  // the number of tracks would keep the old pointers.
  QZTRACK** first = QzList_Item<QZTRACK*>(project->tracks, 0);
  QZTRACK** second = QzList_Item<QZTRACK*>(project->tracks, 2);
  std::swap(*first, *second);
  for (int i = 0; i < project->tracks->count; ++i) EXPECT_EQ(Header(i)->track, Track(i)) << "row " << i;
  std::swap(*first, *second);
  EXPECT_EQ(Header(0)->track, Track(0));
}

TEST_F(TrackListTest, HitTestNamesEveryPartAndTheTrackUnderThePoint) {
  const HeaderLayout* audio = Header(0);
  const HeaderLayout* video = Header(1);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  // A track of -2 stands for no track: the splitter wins over the row it crosses, and neither it
  // nor the strip below the rows may name a track in the hit record.
  struct Case {
    const char* name;
    POINT p;
    uint32_t part;
    int track;
  };
  const Case cases[] = {
      {"splitter over a row", {static_cast<int>(pane.rect.right) - 2, RowY(0)}, kPartSplitter, -2},
      {"below the rows", {20, static_cast<int>(pane.rect.bottom) - 1}, kPartBottomStrip, -2},
      {"audio mute", Centre(audio->mute), kPartMute, 0},
      {"audio solo", Centre(audio->solo), kPartSolo, 0},
      {"audio arm", Centre(audio->arm), kPartArm, 0},
      {"audio name", Centre(audio->nameBox), kPartNameBox, 0},
      {"audio volume slider", Centre(audio->slider1.rect), kPartSlider1, 0},
      {"video mute", Centre(video->mute), kPartMute, 1},
      {"video level slider", Centre(video->slider1.rect), kPartSlider1, 1},
      {"video number box", Centre(video->numberBox), kPartNumberBox, 1},
      {"video motion", Centre(video->trackMotion), kPartTrackMotion, 1},
      {"row bottom edge", {Mid(audio->body.left, audio->body.right), static_cast<int>(audio->body.bottom) - 1},
       kPartTrackBottom, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartAt(c.p), c.part) << c.name;
    // Read after PartAt has tested the point, so that the part and the track checked belong to the
    // same case.
    const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
    EXPECT_EQ(c.track < 0 ? nullptr : Track(c.track), hit->track) << c.name;
  }
  // A control that a header does not have is given an empty rectangle, which no point can hit.
  EXPECT_TRUE(video->arm.left >= video->arm.right) << "video headers have no arm button";
}

// A button's name rests in the strip's hover tool (shown after the system's
// delay); a slider's value shows at once under the pointer and a cut name at
// once over its box, each until the pointer leaves that control.
TEST_F(TrackListTest, TooltipsNameTheButtonsAndShowSliderValuesAndCutNames) {
  Track_SetName(project, Track(2), L"A track name far too long for the box beside its number");
  Track_SetName(project, Track(0), L"Ab");
  // The slider counts in tenths of a decibel: the -60 set here must show as "-6.0 dB" further
  // down.
  TrackControl_SetSliderValue(kControlVolume, Track(0), -60);
  state->flags |= kListRelayout;
  enum Kind { kHover, kUnderPointer, kOverNameBox };
  struct Case {
    const char* name;
    int row;
    RECT HeaderLayout::*part;
    Kind kind;
    const wchar_t* text;
  };
  // The order matters at the end: the last case moves from a cut name straight to a mute button,
  // so the tip shown over the name box has to be gone and the hover text back.
  const Case cases[] = {{"mute", 0, &HeaderLayout::mute, kHover, L"Mute"},
                        {"solo", 1, &HeaderLayout::solo, kHover, L"Solo"},
                        {"arm", 0, &HeaderLayout::arm, kHover, L"Arm for Record"},
                        {"make child", 3, &HeaderLayout::makeChild, kHover, L"Make compositing child"},
                        {"short name", 0, &HeaderLayout::nameBox, kHover, L"Track name"},
                        {"cut name", 2, &HeaderLayout::nameBox, kOverNameBox,
                         L"A track name far too long for the box beside its number"},
                        {"number box of a cut name", 2, &HeaderLayout::numberBox, kOverNameBox,
                         L"A track name far too long for the box beside its number"},
                        {"mute after the cut name", 0, &HeaderLayout::mute, kHover, L"Mute"}};
  for (const Case& c : cases) {
    // The rectangle is fetched anew for each case through the member pointer, and is later
    // compared with the one whose leaving hides the tip.
    const RECT control = Header(c.row)->*c.part;
    const POINT p = Centre(control);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    const std::wstring text(c.text);
    if (c.kind == kHover) {
      EXPECT_TRUE(ctx->state & kStateHitWantsTooltip) << c.name;
      EXPECT_STREQ(ctx->tooltipText, text.c_str()) << c.name;
      EXPECT_FALSE(ctx->trackingToolAdded) << c.name << ": shown at once";
      // The hover tool covers the whole list pane, not the single button, so its text has to
      // change as the pointer goes from one control to the next.
      EXPECT_TRUE(EqualRect(&ctx->toolInfo.rect, &ctx->panes[kPaneTrackList]->rect)) << c.name;
      continue;
    }
    EXPECT_TRUE(ctx->trackingToolAdded) << c.name;
    // The tip's buffer holds a limited text, so a long name is compared only up to
    // kTrackingTextMax characters.
    EXPECT_STREQ(ctx->trackingText, text.substr(0, kTrackingTextMax).c_str()) << c.name;
    EXPECT_STREQ(ctx->tooltipText, L"") << c.name << ": the hover tool would show over it";
    // The tip hides on leaving the control under the pointer. Over the number box this is the
    // number box, even though the tip itself lies over the name box.
    EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &control)) << c.name << ": not hidden on leaving the control";
    RECT tip{};
    GetWindowRect(ctx->tooltip, &tip);
    // The tip is placed one pixel left of and above the name box for both boxes, so the full name
    // starts about where the cut one did.
    POINT at = {Header(c.row)->nameBox.left - 1, Header(c.row)->nameBox.top - 1};
    ClientToScreen(window, &at);
    // The tooltip window's border may sit a pixel outside the point.
    EXPECT_NEAR(tip.left, at.x, 1) << c.name;
    EXPECT_NEAR(tip.top, at.y, 1) << c.name;
  }
  // A slider's value, under the pointer; moving to the next slider the tip
  // goes with the pointer leaving the second one.
  const RECT volume = Header(0)->slider1.rect;
  Mouse(WM_MOUSEMOVE, Centre(volume).x, Centre(volume).y);
  EXPECT_STREQ(ctx->trackingText, L"-6.0 dB");
  EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &volume));
  const RECT pan = Header(0)->pan.rect;
  // The pan slider is checked only when the header has room for one; an empty rectangle would put
  // the pointer on some other part.
  if (pan.left < pan.right) {
    Mouse(WM_MOUSEMOVE, Centre(pan).x, Centre(pan).y);
    EXPECT_TRUE(ctx->trackingToolAdded);
    EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &pan)) << "the tip keeps the volume slider's rectangle";
  }
  // Above the volume's value box, under the number box: no part.
  const POINT plain = {Header(0)->minimize.right + 4, Header(0)->label1.top - 1};
  // Over a plain spot all three signs of a tip must be off: the list's own mark, the tracking tool
  // and the wish for a hover text.
  Mouse(WM_MOUSEMOVE, plain.x, plain.y);
  EXPECT_FALSE(state->tipShown);
  EXPECT_FALSE(ctx->trackingToolAdded);
  EXPECT_FALSE(ctx->state & kStateHitWantsTooltip);
}

// A cut name covers its box only once the last press is older than the
// double-click time (a second click on the box must reach it).
TEST_F(TrackListTest, ACutNameWaitsForTheDoubleClickTimeAfterAPress) {
  Track_SetName(project, Track(2), L"A track name far too long for the box beside its number");
  state->flags |= kListRelayout;
  Pump();
  const POINT name = Centre(Header(2)->nameBox);
  const POINT number = Centre(Header(2)->numberBox);
  Mouse(WM_MOUSEMOVE, number.x, number.y);
  Mouse(WM_LBUTTONDOWN, number.x, number.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, number.x, number.y);
  // This move comes at once after the press on the number box, well inside the double-click time,
  // so the hover text has to serve although the name is cut.
  Mouse(WM_MOUSEMOVE, name.x, name.y);
  EXPECT_FALSE(ctx->trackingToolAdded) << "the full name covered the box right after a press";
  EXPECT_STREQ(ctx->tooltipText, L"Track name");
  // The press is dated back instead of waiting for the time to pass. With a double-click time of
  // 500 ms it now lies 501 ms in the past, just old enough.
  state->lastPressTick = GetTickCount() - GetDoubleClickTime() - 1;
  // One pixel further on is a real move of the pointer while it stays inside the name box.
  Mouse(WM_MOUSEMOVE, name.x + 1, name.y);
  EXPECT_TRUE(ctx->trackingToolAdded);
  EXPECT_STREQ(ctx->trackingText, std::wstring(L"A track name far too long for the box beside its number")
                                      .substr(0, kTrackingTextMax).c_str());
  Mouse(WM_MOUSEMOVE, Header(2)->body.right - 20, Header(2)->body.bottom - 6);
}

// The group header's name box: the box's own name through the hover tool
// while the group's name fits, the whole name over the box once it is cut.
TEST_F(TrackListTest, AGroupNameShowsWholeOverItsBoxOnlyWhenCut) {
  // Row 2 becomes the head of the group: its header carries the group's name box, and the group is
  // renamed through its track.
  ASSERT_TRUE(SUCCEEDED(TrackGroup_Create(project, ctx, 2, 3)));
  struct Case {
    const char* name;
    const wchar_t* groupName;
    bool whole;
  };
  const Case cases[] = {{"fits", L"Dr", false},
                        {"cut", L"A group name far too long for the box of its header row", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SUCCEEDED(TrackGroup_Rename(project, Track(2), c.groupName))) << c.name;
    state->flags |= kListRelayout;
    Pump();
    const RECT box = Header(2)->groupName;
    // With an empty box the centre would lie on another part, and the tooltip checks after it
    // would say nothing about the group name.
    ASSERT_LT(box.left, box.right) << c.name;
    Mouse(WM_MOUSEMOVE, Centre(box).x, Centre(box).y);
    EXPECT_EQ(PartAt(Centre(box)), kPartGroupName) << c.name;
    EXPECT_EQ(ctx->trackingToolAdded != FALSE, c.whole) << c.name;
    if (c.whole) {
      EXPECT_STREQ(ctx->trackingText, std::wstring(c.groupName).substr(0, kTrackingTextMax).c_str()) << c.name;
      EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &box)) << c.name;
    } else {
      EXPECT_STREQ(ctx->tooltipText, L"Track group name") << c.name;
    }
    // The pointer leaves the box before the next name is set, so that the next case enters the box
    // afresh and cannot find the tip of this one.
    Mouse(WM_MOUSEMOVE, Header(2)->body.right - 20, Header(2)->body.bottom - 6);
  }
}

TEST_F(TrackListTest, HeaderButtonsRunTheirCommandOnReleaseInsideOnly) {
  struct Case {
    const char* name;
    int row;
    RECT HeaderLayout::*button;
    uint32_t flag;
  };
  const Case cases[] = {{"audio mute", 0, &HeaderLayout::mute, QZTRACK_F_MUTE},
                        {"audio solo", 2, &HeaderLayout::solo, QZTRACK_F_SOLO},
                        {"audio arm", 0, &HeaderLayout::arm, QZTRACK_F_ARMED},
                        {"video mute", 1, &HeaderLayout::mute, QZTRACK_F_MUTE},
                        {"automation controls", 3, &HeaderLayout::automation, QZTRACK_F_AUTOMATION_CTRLS}};
  const ScopedInputPorts inputs(project, 1);  // arming waits for an audio input
  // Each case runs the button three times: a click sets the flag, a press released 200 pixels
  // lower leaves it set, and a second click clears it. The track thus ends as it began.
  for (const Case& c : cases) {
    ClickAt(Centre(Header(c.row)->*c.button));
    EXPECT_TRUE(Track(c.row)->flags & c.flag) << c.name;
    // An armed track's input meter takes a row: its buttons may move.
    const POINT p = Centre(Header(c.row)->*c.button);
    // Pressed, then released outside: nothing runs.
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    // While the mouse button is down the header remembers the pressed part. The release must reset
    // it to 0 even outside the button, or the header would go on showing it as pressed.
    EXPECT_EQ(Header(c.row)->pressed, PartAt(p)) << c.name;
    Mouse(WM_MOUSEMOVE, p.x, p.y + 200, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y + 200);
    EXPECT_TRUE(Track(c.row)->flags & c.flag) << c.name;
    EXPECT_EQ(Header(c.row)->pressed, 0u) << c.name;
    ClickAt(p);
    EXPECT_FALSE(Track(c.row)->flags & c.flag) << c.name;
  }
}

TEST_F(TrackListTest, ClicksAndKeysMoveTheFocusAndTheSelection) {
  const POINT header0 = {Mid(Header(0)->body.left, Header(0)->minimize.right) + 2, RowY(0) + 12};
  // The same x serves for every row, so the clicks differ only in the row they fall on.
  auto headerAt = [&](int row) { return POINT{header0.x, RowY(row) + 12}; };
  ClickAt(headerAt(1));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(ctx->focusTrack, 1);
  {
    // ScopedModifiers takes Shift first, then Ctrl. The modifier is given as a key state and again
    // in the message's flags, so both ways of reading it agree, and it ends with the block, before
    // the next plain click.
    ScopedModifiers ctrl(false, true);
    ClickAt(headerAt(3), MK_CONTROL);
  }
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
  // The plain click makes row 0 the start of the range; the click with Shift on row 2 then takes
  // rows 0 to 2 and drops row 3 from the selection.
  ClickAt(headerAt(0));
  {
    ScopedModifiers shift(true, false);
    ClickAt(headerAt(2), MK_SHIFT);
  }
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  ClickAt(headerAt(0));
  struct Step {
    UINT key;
    bool shift;
    int focus;
    std::vector<int> selected;
  };
  // The steps build on each other, starting with row 0. Shift extends from the last row chosen
  // without it: after End on row 3, Shift+Home selects 0 to 3. Down on the last row and Up on the
  // first stay where they are, and the digit 2 names the second track, index 1.
  const Step steps[] = {{VK_DOWN, false, 1, {1}},        {VK_DOWN, true, 2, {1, 2}}, {VK_END, false, 3, {3}},
                        {VK_DOWN, false, 3, {3}},        {VK_HOME, true, 0, {0, 1, 2, 3}},
                        {'2', false, 1, {1}},            {VK_UP, false, 0, {0}},     {VK_UP, false, 0, {0}}};
  for (const Step& s : steps) {
    ScopedModifiers mods(s.shift, false);
    KeyToList(s.key);
    if (s.key >= '0' && s.key <= '9') ChordTimeOut();  // a digit alone goes at its time-out
    EXPECT_EQ(ctx->focusTrack, s.focus) << s.key;
    EXPECT_EQ(SelectedRows(), s.selected) << s.key;
  }
}

TEST_F(TrackListTest, EveryTrackCommandIsOneUndoStepThatUndoRestores) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    int row;
    UINT command;
    int tracksAfter;
  };
  // Counts start from four tracks. Duplicating two selected tracks gives 6 and deleting two gives
  // 2; colours and moves keep 4, so for these the undo count, and for moves the ids, must show
  // that something happened.
  const Case cases[] = {
      {"colour of every selected track", {0, 2}, 0, kCmdTrackColourFirst + 3, 4},
      {"colour of an unselected track", {0, 2}, 1, kCmdTrackColourFirst + 5, 4},
      {"duplicate one track", {}, 1, kCmdDuplicateTracks, 5},
      {"duplicate the selection", {0, 1}, 0, kCmdDuplicateTracks, 6},
      {"delete the selection", {1, 3}, 1, kCmdDeleteTracks, 2},
      {"delete one track", {}, 2, kCmdDeleteTrack, 3},
      {"insert an audio track", {}, 1, kCmdInsertAudioTrack, 5},
      {"insert a video track", {}, 3, kCmdInsertVideoTrack, 5},
      {"move up", {}, 2, kCmdTrackMoveUp, 4},
      {"move down", {}, 0, kCmdTrackMoveDown, 4},
  };
  // Tracks go into an untitled project only with the legacy path behaviour.
  g_appPrefs.editing.legacyPathBehavior = 1;
  for (const Case& c : cases) {
    // Nothing is selected when the stored form is taken, nor when it is compared after the undo,
    // so the selection cannot make the two differ.
    Select({});
    const std::string before = Stored();
    const std::vector<int32_t> ids = Ids();
    const int steps = UndoSteps();
    Select({});
    // The flag is set directly on the tracks, after the undo count was read, so choosing the
    // tracks cannot pass for the command's own step.
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    EXPECT_GE(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], c.command, 0, Track(c.row)), 0) << c.name;
    EXPECT_EQ(project->tracks->count, c.tracksAfter) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    // A move swaps the row with its neighbour: moving row 2 up exchanges ids 2 and 1, and moving
    // row 0 down exchanges ids 0 and 1.
    if (c.command == kCmdTrackMoveUp || c.command == kCmdTrackMoveDown) {
      std::vector<int32_t> moved = ids;
      const int other = c.command == kCmdTrackMoveUp ? c.row - 1 : c.row + 1;
      std::swap(moved[static_cast<size_t>(c.row)], moved[static_cast<size_t>(other)]);
      EXPECT_EQ(Ids(), moved) << c.name;
    }
    Undo();
    Select({});
    EXPECT_EQ(Stored(), before) << c.name;
    // The ids are compared as well as the stored form, so undo has to bring back the same tracks
    // in the same order.
    EXPECT_EQ(Ids(), ids) << c.name;
  }
  Select({});
  // The colour is the command's distance from the first colour command, here 2. With nothing
  // selected only the clicked track takes it.
  TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdTrackColourFirst + 2, 0, Track(1));
  EXPECT_EQ(Track(1)->colorIndex, 2);
  EXPECT_EQ(Track(0)->colorIndex, 0);
}

TEST_F(TrackListTest, DraggingAHeaderReordersTheSelectedTracksAndUndoPutsThemBack) {
  const std::string before = Stored();
  const std::vector<int32_t> ids = Ids();
  const int x = Header(0)->minimize.right + 4;
  // The drop point lies just past the middle of row 2, so the track goes behind that row and not
  // before it: rows 1 and 2 move up, and the dragged track lands at index 2.
  Drag(x, RowY(0) + 12, x, RowY(2) + (RowY(3) - RowY(2)) / 2 + 2);
  const std::vector<int32_t> expected = {ids[1], ids[2], ids[0], ids[3]};
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(ctx->focusTrack, 2);
  // The value -1 means that no drop place is marked; one left over after the release would still
  // look like a drag under way.
  EXPECT_EQ(state->dropIndex, -1);
  Undo();
  Select({});
  EXPECT_EQ(Ids(), ids);
  EXPECT_EQ(Stored(), before);
}

TEST_F(TrackListTest, DeleteKeyDeletesTheSelectedTracksInOneStep) {
  const std::string before = Stored();
  // This x lies just right of the minimise button.
  const int x = Header(0)->minimize.right + 4;
  Click(x, RowY(1) + 12);
  {
    ScopedModifiers ctrl(false, true);
    Click(x, RowY(2) + 12, MK_CONTROL);
  }
  const int steps = UndoSteps();
  KeyToList(VK_DELETE);
  ASSERT_EQ(project->tracks->count, 2);
  // Rows 1 and 2, a video and an audio track, are gone, so the first audio and the last video
  // track remain as rows 0 and 1.
  EXPECT_EQ(Track(0)->type, QZTRACK_AUDIO);
  EXPECT_EQ(Track(1)->type, QZTRACK_VIDEO);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(SelectedRows().empty());
  Undo();
  Select({});
  EXPECT_EQ(Stored(), before);
}

TEST_F(TrackListTest, GangedSliderDragsMoveEverySelectedTrackAndStopAtTheRange) {
  // Rows 1 and 3 are video; a third video track joins them.
  QZTRACK* extra = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&extra, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  // The extent is set by hand to five rows so that the added track has a row and a header to drag
  // on.
  ctx->verticalExtent = 5 * kRowUnits;
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  struct Case {
    const char* name;
    std::vector<int> selected;
    int32_t levels[3];  // rows 1, 3, 4
    int dragged;        // row whose slider is dragged
    int32_t target;
    int32_t expected[3];
  };
  // A gang moves by one shared difference, cut to what every member can still do. Dragging 500 to
  // 800 asks for +300, but the track at 900 has only 100 left below 1000, so all three move by
  // 100. Likewise 900 to 0 asks for -900, and the track at 100 allows only -100.
  const Case cases[] = {
      {"three selected move together", {1, 3, 4}, {200, 500, 700}, 3, 600, {300, 600, 800}},
      {"the top stops the gang", {1, 3, 4}, {200, 500, 900}, 3, 800, {300, 600, 1000}},
      {"the bottom stops the gang", {1, 3, 4}, {100, 500, 900}, 4, 0, {0, 400, 800}},
      {"an unselected track moves alone", {1, 4}, {200, 500, 700}, 3, 100, {200, 100, 700}},
      {"a single selected track forms no gang", {3}, {200, 500, 700}, 3, 900, {200, 900, 700}},
  };
  const int rows[3] = {1, 3, 4};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) TrackControl_SetCompositeLevel(Track(rows[i]), c.levels[i]);
    Select({});
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    state->flags |= kListRelayout;
    const HeaderSlider& slider = Header(c.dragged)->slider1;
    ASSERT_LT(slider.rect.left, slider.rect.right) << c.name;
    // Counted after the levels are set, so that only the drag can add to it.
    const int steps = UndoSteps();
    const int y = Mid(slider.rect.top, slider.rect.bottom);
    // The press falls where the slider stands now, so the drag starts from the track's own value
    // and its whole travel is the difference the others share.
    const int x0 = HeaderSlider_XOfValue(&slider, TrackHeader_ControlValue(Track(c.dragged), kControlCompositeLevel));
    const int x1 = HeaderSlider_XOfValue(&slider, c.target);
    Drag(x0, y, x1, y);
    // A pixel of the slider covers several units of level, so the result may be off by up to 5;
    // after the undo the levels must match exactly.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(TrackHeader_ControlValue(Track(rows[i]), kControlCompositeLevel), c.expected[i], 5)
          << c.name << " row " << rows[i];
    // The drag changes up to three tracks, yet it must leave a single undo step for all of them.
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    Undo();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(TrackHeader_ControlValue(Track(rows[i]), kControlCompositeLevel), c.levels[i])
          << c.name << " after undo, row " << rows[i];
  }
}

TEST_F(TrackListTest, AudioSliderKeyStepIsOneChange) {
  Select({0, 2});
  TrackControl_SetSliderValue(kControlVolume, Track(0), 0);
  TrackControl_SetSliderValue(kControlVolume, Track(2), -100);
  const int steps = UndoSteps();
  // The step comes from row 0, but both selected tracks follow by the same unit: 0 goes to 1 and
  // -100 to -99.
  TrackHeader_OnSlider(ctx, 0, kControlVolume, kSliderStepUp, 0);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, Track(0)), 1);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, Track(2)), -99);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // A key step has no mouse release to end it, so its undo block must be closed on return; left
  // open, it could take in the next change.
  EXPECT_FALSE(state->controlUndoOpen);
}

TEST_F(TrackListTest, MakeChildAndParentButtonsNestVideoTracksInOneStep) {
  // Rows: 0 audio, 1 video, 2 audio, 3 video, 4 video.
  QZTRACK* extra = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&extra, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  ctx->verticalExtent = 5 * kRowUnits;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  auto level = [&](int row) { return Track(row)->video.compositingLevel; };
  struct Step {
    const char* name;
    int row;
    RECT HeaderLayout::*button;
    bool ctrl;
    int32_t levels[3];  // rows 1, 3, 4 afterwards
    bool newStep;
  };
  // Levels carry over from step to step. Row 4 can go to 1 but not to 2 while row 3, the video
  // track above it, stands at 0. With Ctrl, row 3 goes to 1 and takes its child along to 2; make
  // parent then brings row 4 alone back to 1. Audio row 2 between them plays no part.
  const Step steps[] = {
      {"the first video track has no parent", 1, &HeaderLayout::makeChild, false, {0, 0, 0}, false},
      {"a child of the track above", 4, &HeaderLayout::makeChild, false, {0, 0, 1}, true},
      {"never deeper than one below the track above", 4, &HeaderLayout::makeChild, false, {0, 0, 1}, false},
      {"a family goes deeper with Ctrl", 3, &HeaderLayout::makeChild, true, {0, 1, 2}, true},
      {"make parent lifts one level", 4, &HeaderLayout::makeParent, false, {0, 1, 1}, true},
  };
  const std::string before = Stored();
  int made = 0;
  for (const Step& s : steps) {
    const int count = UndoSteps();
    // The centre is worked out anew at each step, because a change of level indents the header and
    // moves its buttons.
    const POINT p = Centre(Header(s.row)->*s.button);
    ASSERT_LT((Header(s.row)->*s.button).left, (Header(s.row)->*s.button).right) << s.name;
    {
      ScopedModifiers ctrl(false, s.ctrl);
      ClickAt(p, s.ctrl ? MK_CONTROL : 0);
    }
    EXPECT_EQ(level(1), s.levels[0]) << s.name;
    EXPECT_EQ(level(3), s.levels[1]) << s.name;
    EXPECT_EQ(level(4), s.levels[2]) << s.name;
    // A click that cannot change a level must not leave an empty undo step behind.
    EXPECT_EQ(UndoSteps(), count + (s.newStep ? 1 : 0)) << s.name;
    made += s.newStep ? 1 : 0;
  }
  // Children are drawn indented under their parent.
  EXPECT_EQ(Header(4)->numberBox.left, Header(1)->numberBox.left + kCompositingIndent);
  // The family end is the last row that belongs to the track. With levels 0, 1, 1 the family of
  // row 1 reaches to row 4, while row 4 has no children and ends at itself.
  EXPECT_EQ(Compositing_FamilyEnd(ctx, 1), 4);
  EXPECT_EQ(Compositing_FamilyEnd(ctx, 4), 4);
  // Three steps changed something, so three undos bring back the flat levels; one more would reach
  // back into the set-up, which added the extra track.
  for (int i = 0; i < made; ++i) Undo();
  Select({});
  EXPECT_EQ(Stored(), before);
}

// Writes the track list's pixels to a bitmap file when TAVRO_HEADER_SHOT names one.
TEST_F(TrackListTest, PaintsHeadersOfEveryTrackKind) {
  Track(0)->flags |= QZTRACK_F_MUTE;
  Track(1)->flags |= QZTRACK_F_SELECTED | QZTRACK_F_SOLO;
  Track(2)->flags |= QZTRACK_F_ARMED | QZTRACK_F_AUTOMATION_CTRLS;
  Track_SetName(project, Track(0), L"Dialogue");
  Track_SetName(project, Track(1), L"Titles");
  Track(3)->colorIndex = 2;
  Track(3)->video.compositingLevel = 1;  // a compositing child of track 2
  state->flags |= kListRelayout;
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const Picture picture = PaintList("TAVRO_HEADER_SHOT");
  // The mute button of the muted track is lit, the unmuted one is not.
  const POINT litMute = {Header(0)->mute.left + 3, Header(0)->mute.top + 3};
  const POINT plainMute = {Header(2)->mute.left + 3, Header(2)->mute.top + 3};
  EXPECT_NE(picture.At(pane, litMute), picture.At(pane, plainMute));
  // For a screen capture from outside (under a real display): the window
  // stays on the screen for the milliseconds the variable gives.
  if (const char* hold = std::getenv("TAVRO_HEADER_SHOT_HOLD_MS")) {
    InvalidateRect(window, nullptr, TRUE);
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
    // Messages are handled during the wait, so the window can still paint itself while it is held
    // on the screen.
    while (GetTickCount() < until) {
      Pump();
      Sleep(20);
    }
  }
}

TEST_F(TrackListTest, TrackIndicesAreClampedToTheListAndTheFocusFollows) {
  struct Case {
    int oldIndex, newIndex;
    int expected;
  };
  ctx->focusTrack = 1;
  // The focus sits on row 1 while the old index is 0, so clamping must leave it alone: -5 becomes
  // 0, 9 becomes the last index 3, and 2 stays.
  for (const Case& c : {Case{0, -5, 0}, Case{0, 9, 3}, Case{0, 2, 2}}) {
    EXPECT_EQ(TrackView_ClampTrackIndex(ctx, c.oldIndex, c.newIndex), c.expected) << c.newIndex;
    EXPECT_EQ(ctx->focusTrack, 1);
  }
  // Here the old index is the focused row, so the focus goes along to the clamped index 3.
  EXPECT_EQ(TrackView_ClampTrackIndex(ctx, 1, 7), 3);
  EXPECT_EQ(ctx->focusTrack, 3);
  TrackView_SelectAllTracks(ctx);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
  TrackView_SelectOnlyTrack(ctx, 2);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
  // Removed from the end, so that the indices still to come stay valid while the list shrinks.
  for (int i = project->tracks->count - 1; i >= 0; --i) ASSERT_EQ(Project_RemoveTrack(project, Track(i), 0), S_OK);
  // In an empty list the last index is -1. An index below zero still gives 0 and one above the end
  // gives -1, so a result of 0 does not prove that there is a track.
  EXPECT_EQ(TrackView_ClampTrackIndex(ctx, 5, -3), 0);
  EXPECT_EQ(TrackView_ClampTrackIndex(ctx, 5, 2), -1);
}

}  // namespace
