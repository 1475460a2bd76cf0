// Record (the frame's command, as the menu, the toolbar and Ctrl+R send it)
// with no recording device: the box says so, nothing is asked, added or
// started, and a playback that runs goes on. A track that chose the test
// signal as its own input records from it.
#include <gtest/gtest.h>

#include "audio/engine/recorder.h"
#include "kernel/audio/qzaudioinput.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "model/core/tracklist.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/transport/recorddevice.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

using framefixture::FrameTransportFixture;

constexpr int32_t kNoSuchInput = 64;

class RecordDeviceTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    ASSERT_NE(nullptr, ToneTrack(10 * int64_t(kRate)));
    ASSERT_NE(nullptr, Strip());
    // The default input is the test signal, as on a machine without devices.
    g_appPrefs.defaultRecordPort = QzAudioInput_GetTestSignalIndex();
    ASSERT_EQ(S_OK, Project_SetFolderPath(tempFolder.c_str(), project, QZFOLDER_RECORD));
  }
  QZTRACK* ArmedTrack(int32_t input) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
    if (!track) return nullptr;
    track->flags |= QZTRACK_F_ARMED;
    track->audio.recordInput = input;
    track->audio.recordInputKind = QZINPUT_DEVICE;
    return track;
  }
  static bool Recording() { return TransportState_IsRecording() != FALSE; }
};

TEST_F(RecordDeviceTest, TheBoxSaysNoDeviceIsPresentAndNothingStarts) {
  EXPECT_NE(std::wstring(QzGetString(nullptr, IDS_NO_RECORDING_DEVICE)).find(L"No recording device is present"), std::wstring::npos);
  struct Case {
    const char* name;
    bool arm;       // else no track is armed: the recording would add one on the default input
    int32_t input;  // the armed track's input
  };
  const Case cases[] = {
      {"nothing armed", false, QZINPUT_DEFAULT},
      {"armed on the default input", true, QZINPUT_DEFAULT},
      {"armed on an input that is not there", true, kNoSuchInput},
      {"armed with its input off", true, QZINPUT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* armed = c.arm ? ArmedTrack(c.input) : nullptr;
    const int tracks = Project_GetTrackCount(project);
    questions.clear();
    dialogs = 0;
    TrackView_SetCursorAndSelection(Strip(), 1 * kSecond, 0, 0);
    ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
    EXPECT_EQ(questions, std::vector<UINT>{IDS_NO_RECORDING_DEVICE});
    EXPECT_EQ(dialogs, 0) << "no folder was asked for";
    EXPECT_EQ(Project_GetTrackCount(project), tracks) << "no track was added";
    PumpBlocks(5);
    EXPECT_FALSE(Recording());
    EXPECT_FALSE(Playing());
    if (armed) {
      EXPECT_TRUE(armed->flags & QZTRACK_F_ARMED) << "the track stays armed";
      armed->flags &= ~QZTRACK_F_ARMED;
    }
  }
}

// Record pressed while playing punches in: without a device the box comes,
// the playback goes on and nothing records.
TEST_F(RecordDeviceTest, APunchInWithoutADeviceLeavesThePlaybackRunning) {
  QZTRACK* armed = ArmedTrack(QZINPUT_DEFAULT);
  ASSERT_NE(armed, nullptr);
  TrackView_SetCursorAndSelection(Strip(), 1 * kSecond, 0, 0);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_PLAY).result);
  ASSERT_TRUE(Pump([] { return Playing(); }));
  ASSERT_TRUE(PumpBlocks(5));
  questions.clear();
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
  EXPECT_EQ(questions, std::vector<UINT>{IDS_NO_RECORDING_DEVICE});
  ASSERT_TRUE(PumpBlocks(5));
  EXPECT_TRUE(Playing());
  EXPECT_FALSE(Recording());
  EXPECT_FALSE(TransportClient_IsPunchedIn());
  armed->flags &= ~QZTRACK_F_ARMED;
}

// The test signal chosen as the track's own input is an input that is there.
TEST_F(RecordDeviceTest, ATrackThatChoseTheTestSignalRecordsFromIt) {
  QZTRACK* armed = ArmedTrack(QzAudioInput_GetTestSignalIndex());
  ASSERT_NE(armed, nullptr);
  framefixture::FileIOManagerScope files;
  files.Install();
  questions.clear();
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
  EXPECT_TRUE(questions.empty());
  ASSERT_TRUE(Pump([] { return Recording(); }));
  ASSERT_TRUE(PumpBlocks(10));
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
  EXPECT_TRUE(Pump([&] { return !Recording() && armed->events && armed->events->count == 1; }));
  armed->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(armed);
  files.Restore();
}

}  // namespace
