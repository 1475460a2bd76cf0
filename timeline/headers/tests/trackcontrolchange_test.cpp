// Header slider changes beyond the gang: a drag over a track that writes
// automation holds the control's envelope touched from the press to the
// release, and a drag of a video track's level moves its change counter once
// and marks the project's level change.
#include "timeline/headers/trackcontrolchange.h"

#include <string>
#include <vector>

#include "model/automation/automation.h"
#include "model/mixer/audioproperties.h"
#include "kernel/ui/qzpan.h"
#include "timeline/headers/surroundpancontrol.h"
#include "timeline/headers/surroundpanneropen.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheader.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

using namespace tracklist_test;

class TrackSliderTest : public TrackListTest {
 protected:
  // The middle of the slider at a value.
  POINT SliderAt(const HeaderSlider& slider, int32_t value) {
    return POINT{HeaderSlider_XOfValue(&slider, value), Mid(slider.rect.top, slider.rect.bottom)};
  }
  void Press(POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
  }
  void MoveHeld(POINT p) { Mouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON); }
  void Release(POINT p) { Mouse(WM_LBUTTONUP, p.x, p.y); }
};

TEST_F(TrackSliderTest, ADragThatWritesAutomationTouchesTheEnvelopeUntilTheRelease) {
  QZTRACK* audio = Track(0);
  ASSERT_NE(audio->automation, nullptr);
  audio->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  audio->automation->SetAutomationState(kAutomationWrite, FALSE);
  ASSERT_EQ(audio->automation->GetAutomationMode(), kAutomationWrite);
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  const HeaderSlider& slider = Header(0)->slider1;
  ASSERT_EQ(slider.control, kControlVolume);
  ASSERT_LT(slider.rect.left, slider.rect.right);
  int32_t parameter = 0, index = 0;
  ASSERT_TRUE(TrackControl_GetParameter(audio, kControlVolume, &parameter, &index));
  const QZAUTOMATIONPARAM* record = audio->automation->GetParamRecord(parameter, index);
  ASSERT_NE(record, nullptr);
  const int32_t start = TrackHeader_ControlValue(audio, kControlVolume);
  Press(SliderAt(slider, start));
  MoveHeld(SliderAt(slider, start - 60));
  EXPECT_EQ(record->touchHolder, kHeaderValueSource);
  MoveHeld(SliderAt(slider, start - 120));
  EXPECT_EQ(record->touchHolder, kHeaderValueSource);
  Release(SliderAt(slider, start - 120));
  EXPECT_EQ(record->touchHolder, kTouchNone);
  EXPECT_FALSE(state->controlUndoOpen);
}

TEST_F(TrackSliderTest, ADragOfTheLevelMovesTheChangeCounterOnceAndMarksTheLevelChange) {
  QZTRACK* video = Track(1);
  const HeaderSlider& slider = Header(1)->slider1;
  ASSERT_EQ(slider.control, kControlCompositeLevel);
  const int32_t revision = video->revision;
  InterlockedExchange(project->changeWordPtr, 0);
  const int32_t start = TrackHeader_ControlValue(video, kControlCompositeLevel);
  Press(SliderAt(slider, start));
  MoveHeld(SliderAt(slider, start - 200));
  MoveHeld(SliderAt(slider, start - 400));
  Release(SliderAt(slider, start - 400));
  EXPECT_LT(TrackHeader_ControlValue(video, kControlCompositeLevel), start);
  EXPECT_EQ(video->revision, revision + 1);
  EXPECT_TRUE(*project->changeWordPtr & 0x20000);
  Undo();
  EXPECT_EQ(TrackHeader_ControlValue(Track(1), kControlCompositeLevel), start);
}

// While a slider is dragged its value shows as a tooltip under the pointer,
// following the value; released with the pointer still on the slider, the
// tip keeps the value it was let go at, and the pointer moved off the header
// takes it away.
TEST_F(TrackSliderTest, ADraggedSliderShowsItsValueUnderThePointer) {
  Pump();
  const HeaderSlider& slider = Header(0)->slider1;
  ASSERT_EQ(slider.control, kControlVolume);
  const int32_t start = TrackHeader_ControlValue(Track(0), kControlVolume);
  auto valueText = [&] {
    wchar_t text[64];
    TrackControl_FormatValue(Track(0), FALSE, kControlVolume, FALSE, text, 64);
    return std::wstring(text);
  };
  Press(SliderAt(slider, start));
  ASSERT_TRUE(ctx->trackingToolAdded);
  EXPECT_EQ(std::wstring(ctx->trackingText), valueText());
  MoveHeld(SliderAt(slider, start - 200));
  EXPECT_NE(TrackHeader_ControlValue(Track(0), kControlVolume), start);
  EXPECT_EQ(std::wstring(ctx->trackingText), valueText()) << "the tip follows the value";
  Release(SliderAt(slider, start - 200));
  if (ctx->trackingToolAdded) EXPECT_EQ(std::wstring(ctx->trackingText), valueText()) << "the tip after the release";
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  Mouse(WM_MOUSEMOVE, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
  EXPECT_FALSE(ctx->trackingToolAdded);
  Undo();
  EXPECT_EQ(TrackHeader_ControlValue(Track(0), kControlVolume), start);
}

}  // namespace

namespace {

// A value stored into the volume since the header last showed it (a touch
// that ended) repaints the header at the next refresh even when the value
// reads the same, and only once; the refresh takes the stored mark away.
TEST_F(TrackSliderTest, ARefreshRepaintsAControlWhoseTouchReleasedOnce) {
  QZTRACK* audio = Track(0);
  ASSERT_NE(audio->automation, nullptr);
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  TrackView_UpdateControlsAtTime(ctx, 0, TRUE);
  EXPECT_EQ(TrackView_UpdateControlsAtTime(ctx, 0, FALSE), 0);
  int32_t parameter = 0, index = 0;
  ASSERT_TRUE(TrackControl_GetParameter(audio, kControlVolume, &parameter, &index));
  auto* record = const_cast<QZAUTOMATIONPARAM*>(audio->automation->GetParamRecord(parameter, index));
  ASSERT_NE(record, nullptr);
  InterlockedExchange(&record->changed, 1);
  EXPECT_EQ(TrackView_UpdateControlsAtTime(ctx, 0, FALSE), 1);
  EXPECT_EQ(record->changed, 0);
  EXPECT_EQ(TrackView_UpdateControlsAtTime(ctx, 0, FALSE), 0);
}

}  // namespace

namespace {

// The kernel slider behind a header slider: a press on the thumb drags it by
// the distance moved (not to the pointer), a press beside it steps a page
// toward the press and a double click puts the default back, each one undo
// step; the slider shows pressed while it is held.
TEST_F(TrackSliderTest, PressesBesideTheThumbPageAndADoubleClickResets) {
  QZTRACK* audio = Track(0);
  const HeaderSlider& slider = Header(0)->slider1;
  ASSERT_EQ(slider.control, kControlVolume);
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  const std::string before = StoredContent();
  const int32_t start = TrackHeader_ControlValue(audio, kControlVolume);
  // A drag from a point of the thumb off its centre keeps that offset.
  const POINT grab = SliderAt(slider, start);
  Press(POINT{grab.x + 2, grab.y});
  EXPECT_EQ(Header(0)->pressed, state->dragPart);
  EXPECT_EQ(TrackHeader_ControlValue(audio, kControlVolume), start) << "the press alone moves nothing";
  MoveHeld(POINT{grab.x - 18, grab.y});
  Release(POINT{grab.x - 18, grab.y});
  EXPECT_EQ(Header(0)->pressed, 0u);
  EXPECT_EQ(TrackHeader_ControlValue(audio, kControlVolume), HeaderSlider_ValueAtX(&slider, grab.x - 20));
  const int steps = UndoSteps();
  // Beside the thumb, right of it: one page up, one step.
  const int32_t dragged = TrackHeader_ControlValue(audio, kControlVolume);
  const POINT right = POINT{slider.rect.right - 2, grab.y};
  Press(right);
  Release(right);
  EXPECT_GT(TrackHeader_ControlValue(audio, kControlVolume), dragged);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // A double click on the thumb: the default (0 dB).
  const POINT thumb = SliderAt(slider, TrackHeader_ControlValue(audio, kControlVolume));
  Press(thumb);
  Release(thumb);
  Mouse(WM_LBUTTONDBLCLK, thumb.x, thumb.y, MK_LBUTTON);
  Release(thumb);
  EXPECT_EQ(TrackHeader_ControlValue(audio, kControlVolume), 0);
  Undo();
  Undo();
  Undo();
  EXPECT_TRUE(StoredContent() == before) << "the slider gestures did not undo to the start";
}

// The surround pan control of a 5.1 project's header: a drag moves the
// track's pan and front/back to the point under the pointer in one undo
// step (the envelopes touched while automation is written), and the undo
// gives the project back byte for byte.
TEST_F(TrackSliderTest, TheSurroundPanControlDragsPanAndFrontBackInOneStep) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 5 * (state->metrics.lineHeight + 2) + 3, FALSE);
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  const HeaderLayout* h = Header(0);
  ASSERT_LT(h->panControl.left, h->panControl.right);
  ASSERT_FALSE(h->panControlButton);
  QZTRACK* audio = Track(0);
  // The press focuses the track: the selection is not part of the step.
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  double x = 1.0, y = 1.0;
  AudioHeader_PanPosition(audio, &x, &y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  const RECT r = h->panControl;
  Press(Centre(r));
  EXPECT_TRUE(AudioHeader_PanControlHeld(ctx));
  // Up and to the left: front left.
  MoveHeld(POINT{r.left + 1, r.top + 1});
  Release(POINT{r.left + 1, r.top + 1});
  EXPECT_FALSE(AudioHeader_PanControlHeld(ctx));
  AudioHeader_PanPosition(audio, &x, &y);
  EXPECT_LT(x, -0.9);
  EXPECT_GT(y, 0.9);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(StoredContent() == before) << "the pan drag did not undo to the start";
  // Writing automation, the drag holds the pan envelope touched until the release.
  audio = Track(0);
  audio->automation->SetAutomationState(kAutomationWrite, FALSE);
  int32_t parameter = 0, index = 0;
  ASSERT_TRUE(TrackControl_GetParameter(audio, kControlPan, &parameter, &index));
  const QZAUTOMATIONPARAM* record = audio->automation->GetParamRecord(parameter, index);
  ASSERT_NE(record, nullptr);
  Press(Centre(r));
  EXPECT_EQ(record->touchHolder, kHeaderValueSource);
  MoveHeld(POINT{r.right - 2, r.bottom - 2});
  Release(POINT{r.right - 2, r.bottom - 2});
  EXPECT_EQ(record->touchHolder, kTouchNone);
  AudioHeader_PanPosition(audio, &x, &y);
  EXPECT_GT(x, 0.9);
  EXPECT_LT(y, -0.9);
}

// What the panner service was asked to open.
struct PannerCalls final : ITimelineSurroundPanner {
  std::vector<QZTRACK*> tracks;
  std::vector<RECT> anchors;
  HRESULT OpenTrack(QZTRACK* track, HWND, const RECT* rect, BOOL) override {
    tracks.push_back(track);
    anchors.push_back(rect ? *rect : RECT{-1, -1, -1, -1});
    return S_OK;
  }
  HRESULT OpenBus(MixerChannel*, HWND, const RECT*, BOOL) override { return E_UNEXPECTED; }
};

// In a 5.1 project a click on a speaker of the header's pan control switches
// it off in the track's channel mask (one undo step, the puck stays); a click
// on the puck moves nothing and leaves no step; a double click on the control
// and the pan menu's Surround Panner item open the panner on the track,
// anchored at the control.
TEST_F(TrackSliderTest, TheSurroundPanControlSwitchesSpeakersAndOpensThePanner) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  project->audioProps->outputChannelCount = 6;
  QZTRACK* audio = Track(0);
  audio->audio.panMode = 0x37;  // front left, right and centre, back left and right
  TrackView_SetTrackRowHeight(ctx, audio, 0, 5 * (state->metrics.lineHeight + 2) + 3, FALSE);
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  const RECT r = Header(0)->panControl;
  ASSERT_LT(r.left, r.right);
  // The press focuses the track: the selection is not part of the steps.
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  const int steps = UndoSteps();
  double x = 1.0, y = 1.0;
  const RECT area = Pan_AreaOf(&r);
  const POINT centre = Pan_SpeakerPoint(&area, kPanSpeakerFrontCentre, FALSE);
  Press(centre);
  Release(centre);
  EXPECT_EQ(audio->audio.panMode, 0x33) << "the front centre went";
  EXPECT_EQ(UndoSteps(), steps + 1);
  AudioHeader_PanPosition(audio, &x, &y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  Undo();
  audio = Track(0);
  EXPECT_EQ(audio->audio.panMode, 0x37);
  EXPECT_EQ(UndoSteps(), steps);

  PannerCalls panner;
  ITimelineSurroundPanner* previous = TimelinePanner_Install(&panner);
  Pump();
  ASSERT_TRUE(EqualRect(&Header(0)->panControl, &r)) << "the header kept its layout";
  const POINT middle = Centre(r);
  Mouse(WM_MOUSEMOVE, middle.x, middle.y);
  Mouse(WM_LBUTTONDOWN, middle.x, middle.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, middle.x, middle.y);
  AudioHeader_PanPosition(Track(0), &x, &y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(UndoSteps(), steps) << "a click on the puck moves nothing and leaves no step";
  Mouse(WM_LBUTTONDBLCLK, middle.x, middle.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, middle.x, middle.y);
  EXPECT_FALSE(AudioHeader_PanControlHeld(ctx));
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdSurroundPanner, 0, audio), 0);
  TimelinePanner_Install(previous);
  ASSERT_EQ(panner.tracks.size(), 2u);
  for (size_t i = 0; i < panner.tracks.size(); ++i) {
    EXPECT_EQ(panner.tracks[i], audio);
    EXPECT_TRUE(EqualRect(&panner.anchors[i], &r)) << i;
  }
  EXPECT_EQ(UndoSteps(), steps) << "opening the panner is no edit";
}

}  // namespace
