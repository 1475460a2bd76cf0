// The frame's Transport commands on the real transport (the clocked silent
// output): each WM_COMMAND, as the menu, the toolbar or a key sends it,
// drives the transport from the main timeline's cursor, and where playback
// starts and stops is read from the clock's own sample counts.
#include <gtest/gtest.h>

#include "audio/engine/recorder.h"
#include "kernel/audio/qzaudioinput.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/folderpaths.h"
#include "shell/tests/frametransportfixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewplayback.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

using framefixture::FrameTransportFixture;

class TransportCommandTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    ASSERT_NE(nullptr, ToneTrack(10 * int64_t(kRate)));
    ASSERT_NE(nullptr, Strip());
  }
  void PlaceCursor(int64_t time) { TrackView_SetCursorAndSelection(Strip(), time, 0, 0); }
  // Sends the command and, when it starts playback, waits until the clock has
  // run `blocks` blocks of it.
  void SendAndRun(UINT id, int64_t blocks) {
    blocksBefore = Transport_GetClockBlocks();
    ASSERT_EQ(S_OK, Send(id).result) << "command " << id;
    if (blocks) {
      ASSERT_TRUE(Pump([] { return Playing(); }));
      ASSERT_TRUE(PumpBlocks(blocks));
    }
  }
  // Stops the transport and waits: the timeline sample it stands on.
  int64_t StopAndWait() {
    TransportClient_Stop(project, -1, QZTF_TIME);
    EXPECT_TRUE(Pump([] { return Stopped(); }));
    return Transport_GetTimelineSample();
  }
  // The transport started at `startSample` and moved by whole blocks in
  // `direction`, at most as many as the clock ran since the command.
  void ExpectStartedAt(int64_t startSample, int64_t stoppedAt, int direction) {
    const int64_t moved = (stoppedAt - startSample) * direction;
    const int64_t blocksRun = Transport_GetClockBlocks() - blocksBefore;
    EXPECT_GT(moved, 0) << "stopped at " << stoppedAt;
    EXPECT_EQ(0, moved % QZTRANSPORT_BLOCK) << "stopped at " << stoppedAt;
    EXPECT_LE(moved, blocksRun * int64_t(QZTRANSPORT_BLOCK));
  }
  int64_t blocksBefore = 0;
};

TEST_F(TransportCommandTest, PlayCommandsStartWhereTheyShouldAndRunTheWayTheyShould) {
  struct Case {
    UINT id;
    int64_t cursor;
    int64_t startSample;
    int direction;
  };
  const Case cases[] = {
      {CMD_TRANSPORT_PLAY, 2 * kSecond, 2 * kRate, 1},
      {CMD_TRANSPORT_PLAY_FROM_START, 2 * kSecond, 0, 1},
      {CMD_TRANSPORT_PAUSE, 3 * kSecond, 3 * kRate, 1},  // still: pause plays from the cursor
      {CMD_TRANSPORT_PLAY_TOGGLE, 1 * kSecond, 1 * kRate, 1},
      {CMD_TRANSPORT_PLAY_IN_REVERSE, 4 * kSecond, 4 * kRate, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PlaceCursor(c.cursor);
    SendAndRun(c.id, 20);
    EXPECT_TRUE(TrackView_IsPlaying(Strip()));
    ExpectStartedAt(c.startSample, StopAndWait(), c.direction);
  }
}

TEST_F(TransportCommandTest, PauseAndTheToggleStopWhereThePlayLineIsAndStopLeavesTheCursor) {
  struct Case {
    UINT id;
    bool cursorToPlayPosition;
  };
  const Case cases[] = {
      {CMD_TRANSPORT_PAUSE, true},
      {CMD_TRANSPORT_STOP, false},
      {CMD_TRANSPORT_PLAY_TOGGLE, false},  // as Stop unless the spacebar pauses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PlaceCursor(1 * kSecond);
    SendAndRun(CMD_TRANSPORT_PLAY, 20);
    ASSERT_EQ(S_OK, Send(c.id).result);
    ASSERT_TRUE(Pump([] { return Stopped(); }));
    ASSERT_TRUE(Pump([&] { return !TrackView_IsPlaying(Strip()); }));
    const int64_t stopped = Transport_SamplesToTime(Transport_GetTimelineSample());
    EXPECT_GT(stopped, 1 * kSecond);
    const int64_t expected = c.cursorToPlayPosition ? TrackView_QuantizeToFrame(Strip(), stopped)
                                                    : TrackView_QuantizeToFrame(Strip(), 1 * kSecond);
    EXPECT_EQ(expected, Strip()->cursor);
  }
}

// File New stops what plays before it asks anything: playback has ended
// when the New Project dialog shows, even when the user then cancels it and
// keeps the project.
TEST_F(TransportCommandTest, FileNewStopsPlaybackFirst) {
  QZPROJECT* before = App_CurrentProject;
  SendAndRun(CMD_TRANSPORT_PLAY, 4);
  ASSERT_TRUE(Playing());
  answers = {IDNO};  // the changes are not saved
  newProjectAnswer = IDCANCEL;
  const int shown = newProjectDialogs;
  Send(CMD_FILE_NEW);
  EXPECT_EQ(newProjectDialogs, shown + 1);
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  EXPECT_LT(Transport_GetTimelineSample(), 5 * int64_t(kRate)) << "stopped by File New, not at the tone's end";
  EXPECT_EQ(App_CurrentProject, before) << "the cancelled dialog keeps the project";
}

TEST_F(TransportCommandTest, CursorCommandsMoveTheCursorAndLoopPlaybackSwitchesTheLoop) {
  const int64_t length = Project_GetLength(project);
  PlaceCursor(5 * kSecond);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_STEP_BACK).result);
  EXPECT_EQ(0, Strip()->cursor);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_STEP_FORWARD).result);
  EXPECT_EQ(TrackView_QuantizeToFrame(Strip(), length), TrackView_QuantizeToFrame(Strip(), Strip()->cursor));
  // A wind from the menu steps once; the released button's code ends a step without moving.
  PlaceCursor(5 * kSecond);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_REWIND).result);
  const int64_t rewound = Strip()->cursor;
  EXPECT_LT(rewound, 5 * kSecond);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_REWIND, 3), 0);
  EXPECT_EQ(rewound, Strip()->cursor);
  PlaceCursor(5 * kSecond);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_FAST_FORWARD).result);
  EXPECT_GT(Strip()->cursor, 5 * kSecond);
  EXPECT_FALSE(Playing()) << "winding the cursor plays nothing";

  TrackView_SetLoopRegion(Strip(), 1 * kSecond, 1 * kSecond);
  const int loopWas = TrackView_IsLoopOn(Strip());
  for (int press = 1; press <= 2; ++press) {
    ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_LOOP_PLAYBACK).result);
    EXPECT_EQ(press % 2 ? !loopWas : loopWas, TrackView_IsLoopOn(Strip()) != 0) << "press " << press;
  }
  // With the loop on, playback wraps inside the loop region.
  if (!TrackView_IsLoopOn(Strip())) {
    ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_LOOP_PLAYBACK).result);
  }
  PlaceCursor(1 * kSecond);
  SendAndRun(CMD_TRANSPORT_PLAY, 150);  // 1.5 s of blocks: past the loop's end
  const int64_t at = StopAndWait();
  EXPECT_GE(at, 1 * kRate);
  EXPECT_LT(at, 2 * kRate);
}

TEST_F(TransportCommandTest, TheStripsKeysPlayAndStopThroughTheSameTransport) {
  // Space plays from the cursor and stops; Return stops with the cursor at the
  // play line; Escape stops.
  struct Case {
    WPARAM startKey, stopKey;
    bool cursorToPlayPosition;
  };
  const Case cases[] = {{VK_SPACE, VK_SPACE, false}, {VK_SPACE, VK_RETURN, true}, {VK_SPACE, VK_ESCAPE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startKey * 1000 + c.stopKey);
    PlaceCursor(2 * kSecond);
    blocksBefore = Transport_GetClockBlocks();
    SendMessageW(Strip()->window, WM_KEYDOWN, c.startKey, 1);
    SendMessageW(Strip()->window, WM_KEYUP, c.startKey, 0xC0000001);
    ASSERT_TRUE(Pump([] { return Playing(); }));
    ASSERT_TRUE(PumpBlocks(20));
    SendMessageW(Strip()->window, WM_KEYDOWN, c.stopKey, 1);
    SendMessageW(Strip()->window, WM_KEYUP, c.stopKey, 0xC0000001);
    ASSERT_TRUE(Pump([&] { return Stopped() && !TrackView_IsPlaying(Strip()); }));
    const int64_t stopped = Transport_GetTimelineSample();
    // A stop that places the cursor moves the transport to that frame too.
    if (c.cursorToPlayPosition) EXPECT_GT(stopped, 2 * kRate);
    else ExpectStartedAt(2 * kRate, stopped, 1);
    const int64_t expected = c.cursorToPlayPosition ? Transport_SamplesToTime(stopped) : 2 * kSecond;
    EXPECT_EQ(TrackView_QuantizeToFrame(Strip(), expected), Strip()->cursor);
  }
}

TEST_F(TransportCommandTest, RecordStartsATakeOnTheArmedTrackAndRecordAgainEndsIt) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
  track->flags |= QZTRACK_F_ARMED;
  track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
  track->audio.recordInputKind = 8;
  ASSERT_EQ(S_OK, Project_SetFolderPath(tempFolder.c_str(), project, QZFOLDER_RECORD));
  framefixture::FileIOManagerScope files;
  files.Install();
  PlaceCursor(1 * kSecond);
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
  ASSERT_TRUE(Pump([] { return TransportState_IsRecording() != FALSE; }));
  ASSERT_TRUE(PumpBlocks(20));
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_RECORD).result);
  const bool landed = Pump([&] {
    return !TransportState_IsRecording() && track->events && track->events->count == 1;
  });
  ASSERT_TRUE(landed);
  QZEVENT* take = *QzList_Item<QZEVENT*>(track->events, 0);
  EXPECT_EQ(1 * kSecond, take->start) << "the take starts at the cursor";
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  files.Restore();
}

}  // namespace
