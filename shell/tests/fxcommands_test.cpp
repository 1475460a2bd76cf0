// The Tools menu's effect commands open the chain windows on the main
// timeline's focus track (when it is of the command's type) or the project's
// video output chain, through the FX windows service.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/fxwindows.h"
#include "model/services/timelineview.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "shell/tests/framefixture.h"

namespace {

struct RecordingFxWindows : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK* track, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    audioTracks.push_back(track);
    return S_OK;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t) override {
    video.push_back(*target);
    return S_OK;
  }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_OK; }
  std::vector<QZTRACK*> audioTracks;
  std::vector<VideoFxTarget> video;
};

class FxCommandsTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    previous_ = ModelServices_GetFxWindows();
    ModelServices_SetFxWindows(&windows);
  }
  void TearDown() override {
    ModelServices_SetFxWindows(previous_);
    FrameTest::TearDown();
  }
  QZTRACK* Track(int type, bool selected) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, type, -1, nullptr, FALSE)));
    if (selected) track->flags |= QZTRACK_F_SELECTED;
    else track->flags &= ~QZTRACK_F_SELECTED;
    return track;
  }
  // Focus on track `index` of the main timeline, leaving the selection as it is.
  void Focus(int index) {
    auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
    ASSERT_NE(timeline, nullptr);
    timeline->focusTrack = index;
  }
  RecordingFxWindows windows;

 private:
  IModelFxWindows* previous_ = nullptr;
};

TEST_F(FxCommandsTest, WithoutAFocusTrackOfTheirTypeTheTrackCommandsDoNothing) {
  Track(QZTRACK_AUDIO, true);
  Track(QZTRACK_VIDEO, true);
  Focus(-1);
  EXPECT_EQ(Send(CMD_TOOLS_AUDIO_EDIT_TRACK_FX).result, 1);
  EXPECT_EQ(Send(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX).result, 1);
  Focus(0);  // an audio track: the video commands do nothing
  EXPECT_EQ(Send(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX).result, 1);
  EXPECT_EQ(Send(CMD_TOOLS_VIDEO_TRACK_MOTION).result, 1);
  Focus(1);  // a video track: the audio command does nothing
  EXPECT_EQ(Send(CMD_TOOLS_AUDIO_EDIT_TRACK_FX).result, 1);
  EXPECT_TRUE(windows.audioTracks.empty());
  EXPECT_TRUE(windows.video.empty());
}

// The focus track counts, not the first selected one.
TEST_F(FxCommandsTest, TheCommandsOpenTheFocusTracksChainsAndTheOutputChain) {
  Track(QZTRACK_VIDEO, true);
  QZTRACK* video = Track(QZTRACK_VIDEO, false);
  Track(QZTRACK_AUDIO, true);
  QZTRACK* audio = Track(QZTRACK_AUDIO, false);
  Focus(3);
  EXPECT_EQ(Send(CMD_TOOLS_AUDIO_EDIT_TRACK_FX).result, S_OK);
  ASSERT_EQ(windows.audioTracks.size(), 1u);
  EXPECT_EQ(windows.audioTracks[0], audio);

  Focus(1);
  EXPECT_EQ(Send(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX).result, S_OK);
  EXPECT_EQ(Send(CMD_TOOLS_VIDEO_VIDEO_OUTPUT_FX).result, S_OK);
  ASSERT_EQ(windows.video.size(), 2u);
  EXPECT_EQ(windows.video[0].kind, kVideoFxTrackChain);
  EXPECT_EQ(windows.video[0].owner, video);
  EXPECT_EQ(windows.video[1].kind, kVideoFxOutputChain);
  EXPECT_EQ(windows.video[1].owner, App_CurrentProject);
}

}  // namespace
