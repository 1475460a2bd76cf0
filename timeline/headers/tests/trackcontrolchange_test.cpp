// Header slider changes beyond the gang: a drag over a track that writes
// automation holds the control's envelope touched from the press to the
// release, and a drag of a video track's level moves its change counter once
// and marks the project's level change.
#include "timeline/headers/trackcontrolchange.h"

#include <string>

#include "model/automation/automation.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheader.h"
#include "timeline/view/trackviewpaint.h"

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
// following the value; the release takes it away.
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
