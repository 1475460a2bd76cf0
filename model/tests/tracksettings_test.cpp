#include "model/tests/model_fixture.h"

#include <cmath>
#include <vector>

#include "audio/enginemeters.h"
#include "audio/transportclient.h"
#include "model/mixer/fxautomationhook.h"
#include "controlsurface/controlsurface.h"
#include "midi/midithru.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/core/tracksettings.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/mixer/trackmeters.h"
#include <climits>
#include <cstring>

namespace {

class TrackSettingsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ControlSurface_InstallManager(&manager);
  }
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    TransportClient_SetPlayState(FALSE, FALSE);
    AudioInput_ClearReadings();
    ModelTest::TearDown();  // drops the project's port references first
    QzMixer::Destroy(mixer);
  }
  // Gives the project the input ports of a mixer.
  void AttachInputPorts(int32_t count) {
    ASSERT_EQ(QzMixer::Create(&mixer, 0, count), S_OK);
    tQZLIST*& ports = project->audioProps->inputPorts;
    if (!ports) {
      ASSERT_EQ(QzList_CreateEx(&ports, sizeof(void*), 0, 8, QZLIST_F_ZEROED), S_OK);
    }
    for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
      MixerChannel* port = mixer->GetObject(i);
      if (port->GetKind() != kMixerInputPort) continue;
      port->AddRef();
      ASSERT_EQ(QzList_InsertList(ports, -1, &port, 1), S_OK);
    }
  }
  uint32_t TakeChangeWord() { return static_cast<uint32_t>(InterlockedExchange(project->changeWordPtr, 0)); }

  std::vector<ControlSurfaceChangeEvent> changes;
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void*) { changes.push_back(change); }};
  QzMixer* mixer = nullptr;
};

TEST_F(TrackSettingsTest, SetFlagsCases) {
  struct Case {
    const char* what;
    uint32_t before, values, mask;
    HRESULT result;
    uint32_t after;
    uint32_t reportMask;  // ~0 for no report
    uint32_t bitsSet, bitsClear;
  };
  const Case cases[] = {
      {"solo on a muted track drops mute", 0x2, 0x1, 0x1, S_OK, 0x1, 1, QZCHANGE_MUTE_SOLO | QZCHANGE_TRACK_FLAGS, 0},
      {"solo and mute together keep only solo", 0x2, 0x3, 0x3, S_OK, 0x1, 1, QZCHANGE_MUTE_SOLO, 0},
      {"solo with mute in the mask keeps mute", 0x0, 0x3, 0x1, S_OK, 0x1, 1, QZCHANGE_MUTE_SOLO, 0},
      {"solo and mute both named", 0x0, 0x1, 0x3, S_OK, 0x1, 1, QZCHANGE_MUTE_SOLO, 0},
      {"no change", 0x9, 0x8, 0x8, S_FALSE, 0x9, ~0u, 0, ~0u},
      {"selection only reports", 0x0, 0x10, 0x10, S_OK, 0x10, 1, QZCHANGE_TRACK_FLAGS, QZCHANGE_MUTE_SOLO},
      {"flag 0x200 reports mask 0", 0x0, 0x200, 0x200, S_OK, 0x200, 0, QZCHANGE_TRACK_FLAGS, QZCHANGE_MUTE_SOLO},
      {"lock reports", 0x0, 0x8, 0x8, S_OK, 0x8, 1, QZCHANGE_TRACK_FLAGS, 0},
      {"arming reports", 0x80, 0x0, 0x80, S_OK, 0x0, 1, QZCHANGE_TRACK_FLAGS, 0},
  };
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  for (const Case& c : cases) {
    track->flags = c.before;
    TakeChangeWord();
    changes.clear();
    LONG selections = App_SelectionCounter;
    EXPECT_EQ(Track_SetFlags(track, c.values, c.mask), c.result) << c.what;
    EXPECT_EQ(track->flags, c.after) << c.what;
    uint32_t word = TakeChangeWord();
    if (c.result == S_FALSE) {
      EXPECT_EQ(word, 0u) << c.what;
      EXPECT_TRUE(changes.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(word & c.bitsSet, c.bitsSet) << c.what;
    EXPECT_EQ(word & c.bitsClear, 0u) << c.what;
    EXPECT_EQ(word & QZCHANGE_TRACK_SWITCHES, 0u) << c.what;  // audio track
    ASSERT_EQ(changes.size(), 1u) << c.what;
    EXPECT_EQ(changes[0].type, 4);
    EXPECT_EQ(changes[0].scope, 0x10000u);
    EXPECT_EQ(changes[0].mask, c.reportMask) << c.what;
    EXPECT_EQ(App_SelectionCounter - selections, ((c.before ^ c.after) & 0x10) ? 1 : 0) << c.what;
  }
  EXPECT_EQ(Track_SetFlags(nullptr, 1, 1), E_POINTER);
}

TEST_F(TrackSettingsTest, UnnumberedBitRenumbersAndVideoFlagsSetSwitchBit) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  QZTRACK* b = AddTrack(QZTRACK_VIDEO);
  QZTRACK* c = AddTrack(QZTRACK_AUDIO);
  InterlockedAnd(&RefreshFlags[2], ~0x1000);
  TakeChangeWord();
  EXPECT_EQ(Track_SetFlags(b, QZTRACK_F_UNNUMBERED | QZTRACK_F_SELECTED, QZTRACK_F_UNNUMBERED | QZTRACK_F_SELECTED),
            S_OK);
  uint32_t word = TakeChangeWord();
  EXPECT_NE(word & QZCHANGE_TRACK_LIST, 0u);
  EXPECT_NE(word & QZCHANGE_TRACK_SWITCHES, 0u);
  EXPECT_NE(RefreshFlags[2] & 0x1000, 0);
  EXPECT_EQ(a->displayNumber, 1);
  EXPECT_EQ(b->displayNumber, QZTRACK_UNNUMBERED);
  EXPECT_EQ(c->displayNumber, 2);
}

TEST_F(TrackSettingsTest, PhaseInvertAndPanModes) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  audio->audio.monitorPhase = 0x6;
  TakeChangeWord();
  changes.clear();
  EXPECT_EQ(Track_SetPhaseInvert(audio, TRUE), S_OK);
  EXPECT_EQ(audio->audio.monitorPhase, 0x7u);
  EXPECT_EQ(TakeChangeWord() & 0x810040u, 0x810040u);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].mask, 1u);
  EXPECT_EQ(Track_SetPhaseInvert(audio, 5), S_FALSE);  // any non-zero is on
  EXPECT_EQ(Track_SetPhaseInvert(audio, FALSE), S_OK);
  EXPECT_EQ(audio->audio.monitorPhase, 0x6u);
  QZVIDEOTRACKSETTINGS before = video->video;
  EXPECT_EQ(Track_SetPhaseInvert(video, TRUE), S_FALSE);
  EXPECT_EQ(std::memcmp(&before, &video->video, sizeof before), 0);
  EXPECT_EQ(Track_SetPhaseInvert(nullptr, TRUE), E_POINTER);

  const struct {
    int32_t mode;
    BOOL surround, plain;
  } pans[] = {{8, TRUE, FALSE}, {4, FALSE, FALSE}, {0, FALSE, TRUE}, {55, FALSE, TRUE}};
  for (const auto& pan : pans) {
    audio->audio.panMode = pan.mode;
    EXPECT_EQ(Track_IsSurroundPanned(audio), pan.surround) << pan.mode;
    EXPECT_EQ(Track_IsPlainPanMode(audio), pan.plain) << pan.mode;
  }
  EXPECT_FALSE(Track_IsSurroundPanned(video));
  EXPECT_FALSE(Track_IsPlainPanMode(nullptr));
}

TEST_F(TrackSettingsTest, VideoSwitchKinds) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  const uint32_t bits[7] = {0x2, 0x4, 0x1, 0x8, 0x10, 0x20, 0x100};
  for (int kind = 0; kind < 7; ++kind) {
    video->video.switches = 0x40;
    changes.clear();
    TakeChangeWord();
    EXPECT_EQ(Track_SetVideoSwitch(project, video, kind, TRUE), S_OK) << kind;
    EXPECT_EQ(video->video.switches, 0x40 | bits[kind]) << kind;
    EXPECT_EQ(TakeChangeWord() & 0x820000u, 0x820000u) << kind;
    EXPECT_EQ(Track_SetVideoSwitch(project, video, kind, TRUE), S_FALSE) << kind;
    EXPECT_EQ(TakeChangeWord(), 0u) << kind;
    EXPECT_EQ(Track_SetVideoSwitch(project, video, kind, FALSE), S_OK) << kind;
    EXPECT_EQ(video->video.switches, 0x40u) << kind;
    size_t reports = kind == 5 || kind == 6 ? 2 : 0;
    ASSERT_EQ(changes.size(), reports) << kind;
    if (reports) {
      EXPECT_EQ(changes[0].mask, kind == 5 ? 512u : 1u);
    }
  }
  const int32_t revision = video->revision;
  EXPECT_EQ(video->revision, revision);
  EXPECT_EQ(Track_SetVideoSwitch(project, audio, 3, TRUE), S_FALSE);
  EXPECT_EQ(Track_SetVideoSwitch(project, nullptr, 1, TRUE), E_POINTER);
}

// A switch or colour kind out of range is refused before anything else and
// changes nothing: no bits, no change word, no report.
TEST_F(TrackSettingsTest, UnknownVideoKindsAreRefusedAndChangeNothing) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  video->video.switches = 0x40;
  QZCOLOR4 colours[3];
  std::memcpy(colours, video->video.colors, sizeof colours);
  const int32_t revision = video->video.videoRevision;
  const float red[4] = {0, 0, 1, 1};
  const struct {
    int kind;
    bool badSwitch;
    bool badColour;
  } cases[] = {
      {INT_MIN, true, true}, {-1, true, true}, {0, false, true}, {2, false, true},
      {5, false, true},      {7, true, true},  {64, true, true}, {INT_MAX, true, true},
  };
  changes.clear();
  TakeChangeWord();
  for (const auto& c : cases) {
    if (c.badSwitch) {
      for (BOOL on : {TRUE, FALSE}) {
        EXPECT_EQ(Track_SetVideoSwitch(project, video, c.kind, on), E_NOTIMPL) << c.kind;
        EXPECT_EQ(Track_SetVideoSwitch(project, audio, c.kind, on), E_NOTIMPL) << c.kind;
        EXPECT_EQ(Track_SetVideoSwitch(project, nullptr, c.kind, on), E_NOTIMPL) << c.kind;
      }
    }
    if (c.badColour) {
      EXPECT_EQ(Track_SetVideoColour(project, video, c.kind, red), E_NOTIMPL) << c.kind;
    }
    EXPECT_EQ(video->video.switches, 0x40u) << c.kind;
    EXPECT_EQ(std::memcmp(video->video.colors, colours, sizeof colours), 0) << c.kind;
    EXPECT_EQ(video->video.videoRevision, revision) << c.kind;
  }
  EXPECT_EQ(TakeChangeWord(), 0u);
  EXPECT_TRUE(changes.empty());
}

TEST_F(TrackSettingsTest, VideoColoursByKind) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  const float red[4] = {0, 0, 1, 1};
  const int slots[5] = {-1, 0, -1, 1, 2};
  for (int kind = 0; kind <= 5; ++kind) {
    int32_t revision = video->video.videoRevision;
    HRESULT hr = Track_SetVideoColour(project, video, kind, red);
    if (kind > 4 || slots[kind] < 0) {
      EXPECT_EQ(hr, E_NOTIMPL) << kind;
      continue;
    }
    EXPECT_EQ(hr, S_OK) << kind;
    EXPECT_EQ(std::memcmp(video->video.colors[slots[kind]].c, red, sizeof red), 0) << kind;
    EXPECT_EQ(video->video.videoRevision, revision < 1 ? 1 : revision + 1) << kind;
    EXPECT_EQ(Track_SetVideoColour(project, video, kind, red), S_FALSE) << kind;
    EXPECT_EQ(video->video.videoRevision, revision < 1 ? 1 : revision + 1) << kind;
  }
  const float wild[4] = {NAN, -3.0f, 2.0f, 0.5f};
  EXPECT_EQ(Track_SetVideoColour(project, video, 1, wild), S_OK);
  EXPECT_EQ(video->video.colors[0].c[0], 0.0f);
  EXPECT_EQ(video->video.colors[0].c[1], 0.0f);
  EXPECT_EQ(video->video.colors[0].c[2], 1.0f);
  EXPECT_EQ(video->video.colors[0].c[3], 0.5f);
  video->video.videoRevision = 0x7FFFFFFF;
  EXPECT_EQ(Track_SetVideoColour(project, video, 1, red), S_OK);
  EXPECT_EQ(video->video.videoRevision, 1);
  QZAUDIOTRACKSETTINGS before = audio->audio;
  EXPECT_EQ(Track_SetVideoColour(project, audio, 1, red), E_FAIL);
  EXPECT_EQ(std::memcmp(&before, &audio->audio, sizeof before), 0);
  EXPECT_EQ(Track_SetVideoColour(project, video, 1, nullptr), E_POINTER);
  EXPECT_EQ(Track_SetVideoColour(project, nullptr, 1, red), E_POINTER);
}

TEST_F(TrackSettingsTest, MeterReadingsFollowClientsArmingAndMonitoring) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  const float engineLevels[2] = {0.25f, 0.5f}, enginePeaks[2] = {0.3f, 0.6f};
  const int32_t engineValues[2] = {7, 8};
  ASSERT_EQ(AudioEngineHost_PostReading(track->audio.engineStream, engineLevels, engineValues, enginePeaks), S_OK);
  const float inputLevels[2] = {0.9f, 0.1f}, inputPeaks[2] = {0.8f, 0.2f};
  const int32_t inputValues[2] = {1, 2};
  AttachInputPorts(4);
  track->audio.recordInput = 3;
  ASSERT_EQ(AudioInput_PostReading(3, inputLevels, inputValues, inputPeaks), S_OK);

  float levels[2] = {-1, -1}, peaks[2] = {-1, -1};
  int32_t values[2] = {-1, -1};
  // No clients and not armed: zeros and 1.
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_FALSE);
  EXPECT_EQ(levels[0], 0.0f);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, peaks), S_FALSE);
  EXPECT_EQ(peaks[1], 0.0f);

  Track_AddRemoveMeterClient(track, TRUE);
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_OK);
  EXPECT_EQ(levels[1], 0.5f);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, peaks), S_FALSE);  // peaks have their own count
  Track_AddRemovePeakClient(track, TRUE);
  EXPECT_EQ(Track_GetPeakLevels(track, 0, QZTIMEMODE_TICKS, 0, peaks), S_OK);
  EXPECT_EQ(peaks[0], 0.3f);

  struct Case {
    const char* what;
    int channelMode;
    uint32_t monitor;
    BOOL playing;
    float level0, level1;
  };
  const Case cases[] = {
      {"armed, stopped: input, channel mode 1 doubles the first", 1, 0, FALSE, 0.9f, 0.9f},
      {"armed, stopped: input, channel mode 2 doubles the second", 2, 0, FALSE, 0.1f, 0.1f},
      {"armed, stopped: input, both channels", 0, 0, FALSE, 0.9f, 0.1f},
      {"armed, monitoring: the engine", 1, 0x6, FALSE, 0.25f, 0.5f},
      {"armed, playing: the engine", 1, 0, TRUE, 0.25f, 0.5f},
  };
  track->flags |= QZTRACK_F_ARMED;
  for (const Case& c : cases) {
    track->audio.recordChannelMode = c.channelMode;
    track->audio.monitorPhase = c.monitor;
    TransportClient_SetPlayState(c.playing, FALSE);
    EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_OK) << c.what;
    EXPECT_EQ(levels[0], c.level0) << c.what;
    EXPECT_EQ(levels[1], c.level1) << c.what;
    EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, peaks), S_OK) << c.what;
  }
  // Monitoring needs the program-wide switch as well.
  track->audio.recordChannelMode = 0;
  track->audio.monitorPhase = 0x6;
  TransportClient_SetPlayState(FALSE, FALSE);
  g_appPrefs.enableRecordInputMonitoring = 0;
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_OK);
  EXPECT_EQ(levels[0], 0.9f);
  // A device the project has no input port for, and a port without a reading, report zeros.
  ASSERT_EQ(AudioInput_PostReading(20, inputLevels, inputValues, inputPeaks), S_OK);
  track->audio.recordInput = 20;
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_FALSE);
  EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, peaks), S_FALSE);
  ASSERT_EQ(AudioInput_ClearReadings(), S_OK);
  track->audio.recordInput = 3;
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, levels, values), S_FALSE);
  EXPECT_EQ(levels[0], 0.0f);
  track->audio.recordInput = -2;  // off
  EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, peaks), S_FALSE);

  // Other tracks and null outputs.
  levels[0] = -1;
  EXPECT_EQ(Track_GetMeterLevels(video, 0, 0, 0, levels, values), S_FALSE);
  EXPECT_EQ(levels[0], -1.0f);
  EXPECT_EQ(Track_GetMeterLevels(nullptr, 0, 0, 0, levels, values), S_FALSE);
  EXPECT_EQ(Track_GetMeterLevels(track, 0, 0, 0, nullptr, values), E_POINTER);
  EXPECT_EQ(Track_GetPeakLevels(track, 0, 0, 0, nullptr), E_POINTER);
}

TEST_F(TrackSettingsTest, MeterClientCountsNeverGoNegative) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  Track_AddRemoveMeterClient(track, TRUE);
  Track_AddRemoveMeterClient(track, TRUE);
  Track_AddRemovePeakClient(track, TRUE);
  EXPECT_EQ(track->audio.meterClients[0], 2);
  EXPECT_EQ(track->audio.meterClients[1], 1);
  for (int i = 0; i < 4; ++i) Track_AddRemoveMeterClient(track, FALSE);
  EXPECT_EQ(track->audio.meterClients[0], 0);
  Track_AddRemoveMeterClient(track, TRUE);
  EXPECT_EQ(track->audio.meterClients[0], 1);
  QZVIDEOTRACKSETTINGS before = video->video;
  Track_AddRemoveMeterClient(video, TRUE);
  Track_AddRemovePeakClient(video, FALSE);
  Track_AddRemoveMeterClient(nullptr, TRUE);
  EXPECT_EQ(std::memcmp(&before, &video->video, sizeof before), 0);
}

TEST_F(TrackSettingsTest, MidiThruAndGroupHeaderRecords) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  int marker = 0;
  track->type = QZTRACK_MIDI;
  track->engineObject = &marker;
  ASSERT_EQ(MIDIEngine_AddThru(&marker), S_OK);
  Track_ReleaseMidiThru(track);
  EXPECT_FALSE(MIDIEngine_IsThru(&marker));
  track->engineObject = nullptr;
  track->type = QZTRACK_AUDIO;
  Track_ReleaseMidiThru(nullptr);

  ASSERT_EQ(UndoBegin(project, 23, nullptr), S_OK);
  EXPECT_EQ(Project_UndoRecordTrackHeaderAt(project, 0), S_FALSE);  // no group in the view
  EXPECT_EQ(Project_UndoRecordTrackHeaderAt(project, 5), S_FALSE);
  EXPECT_EQ(Project_UndoRecordTrackHeaderAt(project, -1), S_FALSE);
  EXPECT_EQ(project->undoBuffer->recordCount, 0);
  UndoEnd(project, FALSE);
  EXPECT_EQ(Project_UndoRecordTrackHeaderAt(nullptr, 0), E_POINTER);
}

}  // namespace
