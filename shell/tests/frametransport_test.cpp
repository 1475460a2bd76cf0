// The main timeline in the frame following the real transport on the clocked
// silent output: the play line moves to the play position at every idle
// update while a take records on an armed track and while the project plays,
// and the strip stops playing with the transport. With TAVRO_FRAME_SHOT set
// to a folder the frame is shown and photographed in both states
// ("recording.bmp", "playing.bmp"; under an X server).
#include <gtest/gtest.h>

#include <string>

#include "audio/engine/recorder.h"
#include "audio/engine/graph/trackfx.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/audio/qzaudioinput.h"
#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzmeter.h"
#include "model/mixer/channellist.h"
#include "kernel/transport/qztransportclock.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "shell/app/appservices.h"
#include "kernel/vocabulary/commandids.h"
#include "audio/recordedfilesdialog.h"
#include "shell/frame/frame.h"
#include "shell/startup/programservices.h"
#include "shell/app/framecontext.h"
#include "shell/tests/frametransportfixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

bool g_recordedFilesOffered = false;
// Presses Done in the recorded files dialog once it shows.
void CALLBACK CloseRecordedFilesDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = FindWindowW(L"#32770", nullptr);
  if (!dialog || !GetDlgItem(dialog, kRecordedFilesList)) return;
  g_recordedFilesOffered = true;
  SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

class FrameTransportTest : public framefixture::FrameOnTransportTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    files.Install();  // the recorded take opens as media through the file readers
    ProgramServices_InstallAudioServices();
    ASSERT_NO_FATAL_FAILURE(StartTransport());
    // The project's input ports come from the kernel mixer's, as at start-up.
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project, 0));
    ASSERT_EQ(S_OK, Project_SetFolderPath(tempFolder.c_str(), project, QZFOLDER_RECORD));
  }
  void TearDown() override {
    StopTransport();
    EndTransport();
    if (project) Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    if (engine) engine->Release();
    ProgramServices_UninstallAudioServices();
    MediaList_GetGlobal()->Clear();
    files.Restore();
    FrameTest::TearDown();
  }
  // After an idle update the strip's play line stands at the transport's play position.
  void ExpectThePlayLineAtThePlayPosition(const char* state) {
    SCOPED_TRACE(state);
    ASSERT_NE(nullptr, Strip());
    const int64_t before = TransportClient_GetPlayCursor();
    ASSERT_TRUE(Pump([&] { return TransportClient_GetPlayCursor() > before + kSecond / 10; }));
    ASSERT_EQ(1, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
    EXPECT_TRUE(TrackView_IsPlaying(Strip()));
    EXPECT_EQ(TransportClient_GetPlayCursor(), Strip()->playPosition);
  }
  // The armed track's input meter in its header shows the input it records:
  // the test signal, half of full scale on each channel.
  void ExpectTheInputMeterToShowTheTestSignal(const QZTRACK* track) {
    TrackList_LayoutHeaders(Strip());  // the header places the meter of the track armed above
    TrackHeader_UpdateInputMeters(Strip());
    const QzMeter* meter = TrackMeters_Input(TrackList_GetState(Strip()), track);
    ASSERT_NE(nullptr, meter) << "the armed track shows its input meter";
    for (int channel = 0; channel < 2; ++channel) {
      float level = 0.0f, hold = 0.0f;
      bool clipped = true;
      ASSERT_TRUE(MeterInst_GetChannel(meter, channel, &level, &hold, &clipped));
      EXPECT_NEAR(0.5, level, 0.001) << "channel " << channel;
      EXPECT_FALSE(clipped) << "channel " << channel;
    }
  }

  QzMixerEngine* engine = nullptr;
  framefixture::FileIOManagerScope files;
};

TEST_F(FrameTransportTest, TheMainTimelineFollowsRecordingOnAnArmedTrackAndPlayback) {
  SetWindowPos(frame, nullptr, 20, 20, 1200, 740, SWP_NOZORDER);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
  track->flags |= QZTRACK_F_ARMED;
  track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
  track->audio.recordInputKind = 8;
  // The pane shows its rows as a shown frame lays them out.
  TrackView_SetVerticalRange(Strip(), 0, 4 * TrackView_RowUnitsAt(Strip(), 0), 4);
  InvalidateRect(frame, nullptr, TRUE);

  ASSERT_EQ(S_OK, TransportClient_Record(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(Pump([] { return TransportState_IsRecording() && TransportClient_IsIdleUpdateInstalled(); }));
  ExpectThePlayLineAtThePlayPosition("recording");
  ExpectTheInputMeterToShowTheTestSignal(track);
  Photograph(L"recording.bmp");
  // The take's end offers the recorded files dialog over the frame; Done keeps the file.
  g_recordedFilesOffered = false;
  const UINT_PTR closer = SetTimer(nullptr, 0, 50, &CloseRecordedFilesDialog);
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project, TRUE, FALSE));
  // While it records the event already holds the growing take, so the end is
  // the strip stopping and the dialog offered, not the event alone.
  const bool landed = Pump([&] {
    return !TransportState_IsRecording() && track->events && track->events->count == 1 &&
           Event_GetTakeCount(*QzList_Item<QZEVENT*>(track->events, 0)) == 1 && !TrackView_IsPlaying(Strip()) &&
           g_recordedFilesOffered;
  });
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
  ASSERT_TRUE(landed) << "events " << (track->events ? track->events->count : -1) << " recording "
                      << TransportState_IsRecording();
  EXPECT_FALSE(TrackView_IsPlaying(Strip())) << "the strip stopped with the recording";
  KillTimer(nullptr, closer);
  EXPECT_TRUE(g_recordedFilesOffered) << "the recorded files dialog was offered";

  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump([] { return TransportClient_IsIdleUpdateInstalled() && (TransportClient_GetState() & kTransportPlaying); }));
  ExpectThePlayLineAtThePlayPosition("playing");
  Photograph(L"playing.bmp");
  ASSERT_EQ(S_OK, TransportClient_Stop(project, -1, QZTF_TIME));
  ASSERT_TRUE(Pump([] { return !(TransportClient_GetState() & kTransportPlaying); }));
  ASSERT_TRUE(Pump([&] { return !TrackView_IsPlaying(Strip()); }));
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
}

TEST_F(FrameTransportTest, TheBypassAllAudioEffectsCommandSwitchesTheMixerAndTheEngine) {
  // The menu item arrives as a WM_COMMAND: each one flips the kernel mixer's
  // switch, the engine's (every effect graph heard dry) and the menu's check.
  for (bool bypassed : {true, false, true}) {
    SCOPED_TRACE(bypassed ? "on" : "off");
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, 0), 0);
    EXPECT_EQ(bypassed, engine->IsFxBypassed() != FALSE);
    EXPECT_EQ(bypassed, TrackFx_IsGloballyBypassed());
    EXPECT_EQ(bypassed, App_IsAudioFxBypassed() != FALSE);
  }
  ASSERT_EQ(S_OK, App_SetAudioFxBypass(FALSE));
  EXPECT_FALSE(TrackFx_IsGloballyBypassed());
}

}  // namespace
